/*
 * Answers the app's dialog prompts in tests from a queue of expected steps. A test adds steps
 * through the expect methods; each step holds a prompt kind, a text to match, an answer and, where
 * needed, a flag, a default button or a callback. Every dialog call goes through take, which logs
 * the prompt to m_shown. It uses up the front step only if the kind matches and the match text
 * occurs in the title or the text. Otherwise it records a test failure and the call returns a
 * neutral answer: false, -1, empty, nullopt or Rejected. Steps are used strictly in order, and the
 * destructor reports every step that was never reached.
 */
#include "scripteddialogs.h"

#include <gtest/gtest.h>

namespace corvanta::test {

namespace {

// Gives a readable name for failure messages, looked up by the Prompt value, so the array follows
// the order of the enum.
const char *promptName(int prompt)
{
    static const char *const names[] = {"message", "question", "choice", "don't-show-again confirmation",
                                        "text input", "file dialog", "save dialog", "folder dialog", "font dialog",
                                        "dialog", "desktop opening"};
    return names[prompt];
}

}

ScriptedDialogs::~ScriptedDialogs()
{
    for (const Step &step : m_steps)
        ADD_FAILURE() << "The expected " << promptName(int(step.prompt)) << " \"" << step.match.toStdString()
                      << "\" never came";
}

void ScriptedDialogs::add(Prompt prompt, const QString &match, const QVariant &answer, bool flag)
{
    // The last two fields are the dialog callback and the expected default button, both left empty
    // here.
    m_steps.push_back({prompt, match, answer, flag, {}, {}});
}

void ScriptedDialogs::expectMessage(const QString &match)
{
    add(Prompt::Message, match, {});
}

void ScriptedDialogs::expectQuestion(const QString &match, bool ok, std::optional<app::DefaultButton> defaultButton)
{
    add(Prompt::Question, match, ok);
    // The default button is set after add; a nullopt value lets the question accept any default.
    m_steps.back().defaultButton = defaultButton;
}

void ScriptedDialogs::expectChoice(const QString &match, int button)
{
    add(Prompt::Choice, match, button);
}

void ScriptedDialogs::expectDontShowAgain(const QString &match, bool ok, bool dontShowAgain)
{
    add(Prompt::DontShowAgain, match, ok, dontShowAgain);
}

void ScriptedDialogs::expectTextInput(const QString &match, const std::optional<QString> &answer)
{
    // A missing answer is stored as a null QVariant, which textInput turns back into nullopt to
    // act as a cancel.
    add(Prompt::TextInput, match, answer ? QVariant(*answer) : QVariant());
}

void ScriptedDialogs::expectOpenFile(const QString &match, const QString &answer)
{
    add(Prompt::OpenFile, match, answer);
}

void ScriptedDialogs::expectSaveFile(const QString &match, const QString &answer)
{
    add(Prompt::SaveFile, match, answer);
}

void ScriptedDialogs::expectFolder(const QString &match, const QString &answer)
{
    add(Prompt::Folder, match, answer);
}

void ScriptedDialogs::expectFont(const QString &match, const std::optional<QFont> &answer)
{
    add(Prompt::Font, match, answer ? QVariant(*answer) : QVariant());
}

void ScriptedDialogs::expectDialog(const QString &title, std::function<int(QDialog &)> run)
{
    m_steps.push_back({Prompt::Dialog, title, {}, false, std::move(run), {}});
}

void ScriptedDialogs::expectOpenUrl(const QUrl &url, bool opens)
{
    // The URL is stored as a string and matched as a substring of the string form of the URL that
    // is opened.
    add(Prompt::OpenUrl, url.toString(), opens);
}

std::optional<ScriptedDialogs::Step> ScriptedDialogs::take(Prompt prompt, const QString &title, const QString &text)
{
    // Every prompt is logged, expected or not, as "title: text" or as the text alone when there is
    // no title.
    m_shown << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    const bool expected = !m_steps.empty() && m_steps.front().prompt == prompt
        && (title.contains(m_steps.front().match) || text.contains(m_steps.front().match));
    if (!expected) {
        ADD_FAILURE() << "Unexpected " << promptName(int(prompt)) << ": " << m_shown.last().toStdString()
                      << (m_steps.empty() ? std::string(" (none expected)")
                                          : " (expected the " + std::string(promptName(int(m_steps.front().prompt)))
                                                + " \"" + m_steps.front().match.toStdString() + "\")");
        return std::nullopt;
    }
    Step step = m_steps.front();
    m_steps.pop_front();
    return step;
}

void ScriptedDialogs::message(app::MessageKind, const QString &title, const QString &text)
{
    take(Prompt::Message, title, text);
}

bool ScriptedDialogs::question(const QString &title, const QString &text, app::DefaultButton defaultButton)
{
    const auto step = take(Prompt::Question, title, text);
    // The default button is checked only when the step set one; a mismatch fails the test but the
    // scripted answer is still returned.
    if (step && step->defaultButton && *step->defaultButton != defaultButton)
        ADD_FAILURE() << "The question \"" << text.toStdString() << "\" has the other default button";
    return step && step->answer.toBool();
}

int ScriptedDialogs::choice(const QString &title, const QString &text, const QStringList &)
{
    const auto step = take(Prompt::Choice, title, text);
    return step ? step->answer.toInt() : -1;
}

app::DontShowAgainAnswer ScriptedDialogs::confirmDontShowAgain(const QString &title, const QString &text)
{
    const auto step = take(Prompt::DontShowAgain, title, text);
    if (!step)
        return {};
    return {step->answer.toBool(), step->flag};
}

std::optional<QString> ScriptedDialogs::textInput(const QString &title, const QString &label, const QString &)
{
    const auto step = take(Prompt::TextInput, title, label);
    if (!step || step->answer.isNull())
        return std::nullopt;
    return step->answer.toString();
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &folder, const QString &, const QString &)
{
    // The open dialog matches on its title or start folder, while the save dialog matches on its
    // title or proposed file name.
    const auto step = take(Prompt::OpenFile, title, folder);
    return step ? step->answer.toString() : QString();
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &fileName, const QString &)
{
    const auto step = take(Prompt::SaveFile, title, fileName);
    return step ? step->answer.toString() : QString();
}

QString ScriptedDialogs::folderName(const QString &title, const QString &folder)
{
    const auto step = take(Prompt::Folder, title, folder);
    return step ? step->answer.toString() : QString();
}

std::optional<QFont> ScriptedDialogs::font(const QString &title, const QFont &)
{
    // The font dialog passes no text, so only its title can match the step.
    const auto step = take(Prompt::Font, title, {});
    if (!step || step->answer.isNull())
        return std::nullopt;
    return step->answer.value<QFont>();
}

int ScriptedDialogs::exec(QDialog &dialog)
{
    const auto step = take(Prompt::Dialog, dialog.windowTitle(), {});
    // The step's callback runs the real dialog object, and its return value becomes the result of
    // exec.
    return step ? step->run(dialog) : QDialog::Rejected;
}

bool ScriptedDialogs::openUrl(const QUrl &url)
{
    const auto step = take(Prompt::OpenUrl, {}, url.toString());
    return step && step->answer.toBool();
}

}
