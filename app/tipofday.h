#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;

namespace corvanta::app {

// The tips shown at start, in order.
const QStringList &Tips();

// "Tips and Tricks": one tip at a time, "&Next Tip" steps through them, "&Show Tips on Startup"
// says whether the dialog comes at the next start.
class TTipDialog : public QDialog
{
    Q_OBJECT
public:
    TTipDialog(bool showOnStartup, QWidget *parent = nullptr);
    bool showOnStartup() const;
    QString currentTip() const;
    void nextTip();

private:
    QLabel *m_tip;
    QCheckBox *m_showOnStartup;
    qsizetype m_index = 0;
};

}
