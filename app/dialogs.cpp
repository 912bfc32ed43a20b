/*
 * Implements IDialogs over Qt's standard message boxes, input, file and font dialogs and desktop
 * services, each parented to m_parent. Each method turns its dialog's answer into the interface's
 * form: a bool, a button index, std::nullopt or an empty string for a cancel.
 */
#include "dialogs.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvanta::app {

void QtDialogs::message(MessageKind kind, const QString &title, const QString &text)
{
    // Each kind picks the message box with the matching icon; each of these boxes shows only Qt's
    // default OK button.
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(m_parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(m_parent, title, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(m_parent, title, text);
        break;
    }
}

bool QtDialogs::question(const QString &title, const QString &text, DefaultButton defaultButton)
{
    // Only OK and Cancel are offered; the enum chooses which one Enter presses, and any answer but
    // OK, closing included, counts as false.
    const auto answer = QMessageBox::question(
        m_parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
        defaultButton == DefaultButton::Ok ? QMessageBox::Ok : QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

int QtDialogs::choice(const QString &title, const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton *> added;
    // Each caption becomes an accept-role button in order, so a button's index in added equals its
    // caption's index in buttons: with Save, Discard, Cancel, pressing Discard gives 1. A clicked
    // button not found in added gives -1 from indexOf.
    for (const QString &caption : buttons)
        added << box.addButton(caption, QMessageBox::AcceptRole);
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

DontShowAgainAnswer QtDialogs::confirmDontShowAgain(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    // The check box is a child of the box, so its state is read before the box leaves scope; it is
    // returned even on Cancel, and the caller decides what to keep.
    auto *check = new QCheckBox(QStringLiteral("Do not show this dialog again") + u'.', &box);
    box.setCheckBox(check);
    const bool ok = box.exec() == QMessageBox::Ok;
    return {ok, check->isChecked()};
}

std::optional<QString> QtDialogs::textInput(const QString &title, const QString &label, const QString &text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, title, label, QLineEdit::Normal, text, &ok);
    // ok tells a cancel apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return answer;
}

QString QtDialogs::openFileName(const QString &title, const QString &folder, const QString &filter,
                                const QString &preselected)
{
    QFileDialog dialog(m_parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!preselected.isEmpty())
        dialog.selectFile(preselected);
    // A rejected dialog or no selection gives the empty string that the interface treats as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString QtDialogs::saveFileName(const QString &title, const QString &fileName, const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, fileName, filter);
}

QString QtDialogs::folderName(const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, folder);
}

std::optional<QFont> QtDialogs::font(const QString &title, const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, m_parent, title);
    if (!ok)
        return std::nullopt;
    return chosen;
}

int QtDialogs::exec(QDialog &dialog)
{
    return dialog.exec();
}

bool QtDialogs::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

}
