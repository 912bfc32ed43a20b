/*
 * Shows the panel's dialogs with Qt's standard modal dialogs, parented to the given window and
 * titled with the application's display name.
 */
#include "ftp/widgets/driftwaydialogs.h"

#include "ftp/ftptext.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace corvanta::ftp {

bool TDriftwayDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, prompt,
                                               masked ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // The caller's value is replaced only on OK, so Cancel leaves the prefilled text as it was.
    if (ok)
        value = text;
    return ok;
}

void TDriftwayDialogs::ShowErrorBox(const QString &text)
{
    QMessageBox::critical(m_parent, QApplication::applicationDisplayName(), text);
}

bool TDriftwayDialogs::Confirm(const QString &text)
{
    // No is the default button, so pressing Enter does not confirm.
    return QMessageBox::question(m_parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString TDriftwayDialogs::SaveFileName(const QString &fileName, const QString &filter)
{
    // Qt's own overwrite question is turned off; the panel asks its own question after this
    // returns. An empty string means the dialog was cancelled.
    return QFileDialog::getSaveFileName(m_parent, QString(), fileName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TDriftwayDialogs::ChooseFolder(const QString &caption)
{
    return QFileDialog::getExistingDirectory(m_parent, caption);
}

}
