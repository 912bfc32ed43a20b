/*
 * Builds two dialogs over the data module. TDualListDialog shows two lists and lets the user move
 * entries between them with buttons, double-clicks or drag and drop; it writes both lists back
 * into the caller's TDualLists only when the dialog is accepted. TEditItemLinksForm opens the
 * current project's collection-items query for its own lifetime, shows only the collection and
 * data names, and adds an item link for each double-clicked row.
 */
#include "relationdialogs.h"

#include "db/corvantadm.h"
#include "gridhelper.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

// The id and the WasMember flag travel in item data roles, so entriesOf can rebuild whole entries
// after items have moved between the lists.
constexpr int idRole = Qt::UserRole;
constexpr int wasMemberRole = Qt::UserRole + 1;

QListWidget *dualList(const QList<db::TDualListItem> &entries, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (const db::TDualListItem &entry : entries) {
        auto *item = new QListWidgetItem(entry.Name, list);
        item->setData(idRole, entry.Id);
        item->setData(wasMemberRole, entry.WasMember);
    }
    return list;
}

// Reads the items in their current list order, taking the name from the item text and the id and
// flag from the roles that dualList set.
QList<db::TDualListItem> entriesOf(const QListWidget &list)
{
    QList<db::TDualListItem> entries;
    entries.reserve(list.count());
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem *item = list.item(row);
        entries.append({item->data(idRole).toInt(), item->text(), item->data(wasMemberRole).toBool()});
    }
    return entries;
}

}

TDualListDialog::TDualListDialog(db::TDualLists &lists, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_lists(lists),
      m_source(dualList(lists.Source, this)),
      m_destination(dualList(lists.Destination, this))
{
    setWindowTitle(lists.Title);
    setSizeGripEnabled(true);
    m_source->setObjectName(QStringLiteral("source"));
    m_destination->setObjectName(QStringLiteral("destination"));
    auto *layout = new QGridLayout(this);
    auto *sourceLabel = new QLabel(QStringLiteral("&Source"), this);
    sourceLabel->setBuddy(m_source);
    auto *destinationLabel = new QLabel(QStringLiteral("&Destination"), this);
    destinationLabel->setBuddy(m_destination);
    layout->addWidget(sourceLabel, 0, 0);
    layout->addWidget(destinationLabel, 0, 2);
    layout->addWidget(m_source, 1, 0);
    layout->addWidget(m_destination, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // Each row gives a button's caption, its object name, the direction of the move and whether
    // every item moves or only the selected ones.
    const struct
    {
        const char *caption, *name;
        bool toDestination, all;
    } moves[] = {{">", "include", true, false},
                 {">>", "includeAll", true, true},
                 {"<", "exclude", false, false},
                 {"<<", "excludeAll", false, true}};
    for (const auto &m : moves) {
        auto *button = new QPushButton(QString::fromLatin1(m.caption), this);
        button->setObjectName(QString::fromLatin1(m.name));
        // Without this, pressing Enter could fire a move button instead of the dialog's OK.
        button->setAutoDefault(false);
        // The row is captured by copy, because the moves array ends with the constructor while the
        // lambda lives on.
        connect(button, &QPushButton::clicked, this, [this, m] {
            if (m.toDestination)
                move(*m_source, *m_destination, m.all);
            else
                move(*m_destination, *m_source, m.all);
        });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons, 1, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box, 2, 0, 1, 3);
    connect(m_source, &QListWidget::itemDoubleClicked, this, [this] { move(*m_source, *m_destination, false); });
    connect(m_destination, &QListWidget::itemDoubleClicked, this, [this] { move(*m_destination, *m_source, false); });
}

void TDualListDialog::move(QListWidget &from, QListWidget &to, bool all)
{
    // The index advances only past items that stay, because takeItem shifts the later items up.
    // With A (selected) and B: A is taken, B becomes row 0 and is checked next.
    for (int row = 0; row < from.count();) {
        if (all || from.item(row)->isSelected()) {
            QListWidgetItem *item = from.takeItem(row);
            // Moved items arrive unselected, so a following move in the other direction takes only
            // what the user selects there.
            item->setSelected(false);
            to.addItem(item);
        } else {
            ++row;
        }
    }
}

void TDualListDialog::done(int result)
{
    // On Cancel or close, the caller's lists keep their old contents.
    if (result == QDialog::Accepted) {
        m_lists.Source = entriesOf(*m_source);
        m_lists.Destination = entriesOf(*m_destination);
    }
    QDialog::done(result);
}

TEditItemLinksForm::TEditItemLinksForm(db::TDataMod &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_grid(new QTableView)
{
    setWindowTitle(QStringLiteral("Edit Web Item Links"));
    resize(567, 387);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Double-click to add a link to the selected item "), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->verticalHeader()->hide();
    groupLayout->addWidget(m_grid);
    layout->addWidget(group, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // The query is reopened for the current project each time the form is built; the destructor
    // closes it again.
    dm.QryAllCollectionItems.Reopen({dm.CurrentProjectId()});
    m_grid->setModel(&dm.QryAllCollectionItems);
    ConfigureGrid(*m_grid);
    for (int column = 0; column < dm.QryAllCollectionItems.columnCount(); ++column) {
        const QString name = dm.QryAllCollectionItems.ColumnName(column).toUpper();
        // Only COLLECTION_NAME and DATA_NAME stay visible; the comparison is on the upper-cased
        // column name, so the letter case the query reports does not matter.
        m_grid->setColumnHidden(column, name != QLatin1String("COLLECTION_NAME") && name != QLatin1String("DATA_NAME"));
        m_grid->setColumnWidth(column, name == QLatin1String("COLLECTION_NAME") ? 270 : 269);
    }
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const db::TTableView &rows = m_dm.QryAllCollectionItems;
        // The grid shows the query directly, so the clicked index's row is also the query's row,
        // from which both foreign key ids are read.
        m_dm.AddItemLink(rows.Value(index.row(), QStringLiteral("FK_COLLECTION_ID")).toInt(),
                         rows.Value(index.row(), QStringLiteral("FK_DATA_ID")).toInt());
    });
}

TEditItemLinksForm::~TEditItemLinksForm()
{
    m_dm.QryAllCollectionItems.Close();
}

}
