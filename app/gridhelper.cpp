#include "gridhelper.h"

#include "db/editcache.h"
#include "db/tableview.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace corvanta::app {

namespace {

constexpr int minimumColumnWidth = 80;
constexpr int columnPadding = 16; // room beside the widest text
constexpr int maximumColumnWidth = 240;
// The rows measured for a column's width: enough to see the usual length of a name, few enough
// for a grid of 10,000 items.
constexpr int measuredRows = 200;

struct ColumnRoles
{
    int name, hidden, width;
};

// The roles of the model under any proxies.
ColumnRoles rolesOf(const QAbstractItemModel *model)
{
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    if (qobject_cast<const db::TEditCache *>(model))
        return {db::TEditCache::FieldNameRole, db::TEditCache::HiddenRole, db::TEditCache::DisplayWidthRole};
    return {db::TTableView::FieldNameRole, db::TTableView::HiddenRole, db::TTableView::DisplayWidthRole};
}

// Bold names and codes, italic descriptions, from the column's field name.
class FieldFontDelegate : public QStyledItemDelegate
{
public:
    FieldFontDelegate(int nameRole, QObject *parent) : QStyledItemDelegate(parent), m_nameRole(nameRole) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString name = index.model()->headerData(index.column(), Qt::Horizontal, m_nameRole).toString();
        if (name.endsWith(QLatin1String("_NAME")) || name.endsWith(QLatin1String("_CODE")))
            option->font.setBold(true);
        else if (name.endsWith(QLatin1String("_ABSTRACT")))
            option->font.setItalic(true);
    }

private:
    int m_nameRole;
};

}

void ConfigureGrid(QTableView &grid)
{
    QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    const ColumnRoles roles = rolesOf(model);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setAlternatingRowColors(true);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::AlternateBase, QColor(255, 251, 240));
    grid.setPalette(palette);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    grid.verticalHeader()->setResizeContentsPrecision(measuredRows);
    grid.horizontalHeader()->setStretchLastSection(true);
    if (!dynamic_cast<FieldFontDelegate *>(grid.itemDelegate()))
        grid.setItemDelegate(new FieldFontDelegate(roles.name, &grid));
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString label = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const bool hidden = model->headerData(column, Qt::Horizontal, roles.hidden).toBool()
            || model->headerData(column, Qt::Horizontal, roles.width).toInt() == 0
            || label == QLatin1String("*") || label.startsWith(QLatin1String("FK_"))
            || label.endsWith(QLatin1String("_ID"));
        grid.setColumnHidden(column, hidden);
        // Wide enough for the header and the texts, within bounds, so that names are not cut.
        if (!hidden) {
            const QAbstractItemView &view = grid; // where the measure is public
            const int wanted = std::max(grid.horizontalHeader()->sectionSizeHint(column), view.sizeHintForColumn(column));
            grid.setColumnWidth(column, qBound(minimumColumnWidth, wanted + columnPadding, maximumColumnWidth));
        }
    }
}

}
