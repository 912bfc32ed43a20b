#pragma once

#include <QDialog>

class QListWidget;
class QTableView;

namespace corvanta::db {
class TDataMod;
struct TDualLists;
}

namespace corvanta::app {

// The two-list dialog of the membership editors: non-members on the left ("&Source"), members
// on the right ("&Destination"), moved by the buttons, a double-click or dragging. On OK the
// lists go back in the order the user left them.
class TDualListDialog : public QDialog
{
    Q_OBJECT
public:
    TDualListDialog(db::TDualLists &lists, QWidget *parent = nullptr);

    QListWidget &source() const { return *m_source; }
    QListWidget &destination() const { return *m_destination; }

    void done(int result) override;

private:
    static void move(QListWidget &from, QListWidget &to, bool all);

    db::TDualLists &m_lists;
    QListWidget *m_source;
    QListWidget *m_destination;
};

// The item-link picker: every membership of the project; a double-click links the selected item
// of the collection to that one. Stays open for several links.
class TEditItemLinksForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditItemLinksForm(db::TDataMod &dm, QWidget *parent = nullptr);
    ~TEditItemLinksForm() override;

    QTableView &grid() const { return *m_grid; }

private:
    db::TDataMod &m_dm;
    QTableView *m_grid;
};

}
