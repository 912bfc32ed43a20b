#pragma once

#include "app/dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

namespace corvanta::test {

// The dialogs of a GUI test: a queue of the prompts the test expects, each with its answer.
// A prompt is expected when its kind matches and `match` occurs in its title or text. Any
// other prompt fails the test and is answered as cancelled; a prompt still expected when the
// script is destroyed fails the test too.
class ScriptedDialogs : public app::IDialogs
{
public:
    ~ScriptedDialogs() override;

    void expectMessage(const QString &match);
    // With defaultButton, the question must offer that button as its default.
    void expectQuestion(const QString &match, bool ok, std::optional<app::DefaultButton> defaultButton = {});
    void expectChoice(const QString &match, int button);
    void expectDontShowAgain(const QString &match, bool ok, bool dontShowAgain);
    void expectTextInput(const QString &match, const std::optional<QString> &answer);
    void expectOpenFile(const QString &match, const QString &answer);
    void expectSaveFile(const QString &match, const QString &answer);
    void expectFolder(const QString &match, const QString &answer);
    void expectFont(const QString &match, const std::optional<QFont> &answer);
    // A dialog of the program's own, by its window title; `run` inspects and drives it and
    // returns its result code.
    void expectDialog(const QString &title, std::function<int(QDialog &)> run);
    // An address handed to the desktop; `opens` is the desktop's answer.
    void expectOpenUrl(const QUrl &url, bool opens = true);

    // Prompts still expected.
    size_t pending() const { return m_steps.size(); }
    // Every prompt shown so far as "title: text" (an address for openUrl).
    const QStringList &shown() const { return m_shown; }

    void message(app::MessageKind kind, const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text, app::DefaultButton defaultButton) override;
    int choice(const QString &title, const QString &text, const QStringList &buttons) override;
    app::DontShowAgainAnswer confirmDontShowAgain(const QString &title, const QString &text) override;
    std::optional<QString> textInput(const QString &title, const QString &label, const QString &text) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter,
                         const QString &preselected) override;
    QString saveFileName(const QString &title, const QString &fileName, const QString &filter) override;
    QString folderName(const QString &title, const QString &folder) override;
    std::optional<QFont> font(const QString &title, const QFont &initial) override;
    int exec(QDialog &dialog) override;
    bool openUrl(const QUrl &url) override;

private:
    enum class Prompt { Message, Question, Choice, DontShowAgain, TextInput, OpenFile, SaveFile, Folder, Font, Dialog, OpenUrl };
    struct Step
    {
        Prompt prompt;
        QString match;
        QVariant answer;
        bool flag = false;
        std::function<int(QDialog &)> run;
        std::optional<app::DefaultButton> defaultButton;
    };
    void add(Prompt prompt, const QString &match, const QVariant &answer, bool flag = false);
    // The expected step for this prompt, or nullopt (the test has then failed).
    std::optional<Step> take(Prompt prompt, const QString &title, const QString &text);

    std::deque<Step> m_steps;
    QStringList m_shown;
};

}
