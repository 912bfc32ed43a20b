#pragma once

#include "app/richtext/richtextdialogs.h"

#include <QMenu>

class QTextEdit;

namespace corvanta::app {

enum class TLanguage { roEnglish, roGerman };

// The formatting popup menu of a rich edit. Its items are built once, with the captions of the
// language given; PrepareItems sets them for the control the menu opens on each time it opens.
class TKvJclRichPopUpMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TKvJclRichPopUpMenu(TLanguage language, QWidget *parent = nullptr);

    void SetDialogs(IRichTextDialogs *dialogs) { m_dialogs = dialogs; }
    TLanguage Language() const { return m_language; }
    // Shows the menu for that control at a global position.
    void Open(QTextEdit *target, const QPoint &globalPos);
    // Enabling, visibility and check marks for the target; opening the menu on a data-aware
    // edit that is editable puts its record into editing.
    void PrepareItems(QTextEdit *target);
    QAction *Item(const QString &name) const;

private:
    void chooseFont();

    TLanguage m_language;
    IRichTextDialogs *m_dialogs = nullptr;
    QTextEdit *m_target = nullptr;
    QList<QAction *> m_formatting; // hidden with the separators among them when not editable
};

}
