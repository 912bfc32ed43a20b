#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QDialog;
class QWidget;

namespace corvanta::app {

enum class MessageKind { Information, Warning, Error };
enum class DefaultButton { Ok, Cancel };

// The answer of a don't-show-again confirmation: the button and the state of its check box.
struct DontShowAgainAnswer
{
    bool ok = false;
    bool dontShowAgain = false;
};

// Every prompt of the program and every hand-over to the desktop goes through this interface,
// so that a test can answer each of them from a script (tests/app/scripteddialogs.h). Widgets
// never call QMessageBox, QFileDialog, QInputDialog, QFontDialog or QDesktopServices themselves.
class IDialogs
{
public:
    virtual ~IDialogs() = default;

    virtual void message(MessageKind kind, const QString &title, const QString &text) = 0;
    // OK and Cancel with the confirmation icon; true for OK.
    virtual bool question(const QString &title, const QString &text, DefaultButton defaultButton) = 0;
    // One button of several; the index of the button pressed, -1 when the box was closed.
    virtual int choice(const QString &title, const QString &text, const QStringList &buttons) = 0;
    // OK (default) and Cancel with the check box "Do not show this dialog again.".
    virtual DontShowAgainAnswer confirmDontShowAgain(const QString &title, const QString &text) = 0;
    virtual std::optional<QString> textInput(const QString &title, const QString &label, const QString &text) = 0;
    // filter in Qt's form ("Backup files (*.fbk);;All files (*)"); an empty answer is a cancel.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter,
                                 const QString &preselected) = 0;
    // A file to save to, starting with fileName; an empty answer is a cancel.
    virtual QString saveFileName(const QString &title, const QString &fileName, const QString &filter) = 0;
    virtual QString folderName(const QString &title, const QString &folder) = 0;
    virtual std::optional<QFont> font(const QString &title, const QFont &initial) = 0;
    // Shows a dialog of the program's own (about box, tips, settings) modally; its result code.
    virtual int exec(QDialog &dialog) = 0;
    // Opens a file, folder or address with the desktop's default handler; false when it cannot.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The implementation over Qt's standard dialogs, parented to the given window.
class QtDialogs : public IDialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(MessageKind kind, const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text, DefaultButton defaultButton) override;
    int choice(const QString &title, const QString &text, const QStringList &buttons) override;
    DontShowAgainAnswer confirmDontShowAgain(const QString &title, const QString &text) override;
    std::optional<QString> textInput(const QString &title, const QString &label, const QString &text) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter,
                         const QString &preselected) override;
    QString saveFileName(const QString &title, const QString &fileName, const QString &filter) override;
    QString folderName(const QString &title, const QString &folder) override;
    std::optional<QFont> font(const QString &title, const QFont &initial) override;
    int exec(QDialog &dialog) override;
    bool openUrl(const QUrl &url) override;

private:
    QWidget *m_parent;
};

}
