#pragma once

#include "ftp/driftwaysession.h"

class QWidget;

namespace corvanta::ftp {

// The panel's dialogs as the desktop shows them: modal, over the given window.
class TDriftwayDialogs : public IDriftwayDialogs
{
public:
    explicit TDriftwayDialogs(QWidget *parent) : m_parent(parent) {}

    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked) override;
    void ShowErrorBox(const QString &text) override;
    bool Confirm(const QString &text) override;
    QString SaveFileName(const QString &fileName, const QString &filter) override;
    QString ChooseFolder(const QString &caption) override;

private:
    QWidget *m_parent;
};

}
