#include "gridhelper.h"

#include "db/editcache.h"
#include "db/tableview.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace corvanta::app {

namespace {

constexpr int namedColumnWidth = 80;
constexpr int maximumColumnWidth = 240;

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
    grid.horizontalHeader()->setStretchLastSection(true);
    if (!dynamic_cast<FieldFontDelegate *>(grid.itemDelegate()))
        grid.setItemDelegate(new FieldFontDelegate(roles.name, &grid));
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString name = model->headerData(column, Qt::Horizontal, roles.name).toString();
        const QString label = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const bool hidden = model->headerData(column, Qt::Horizontal, roles.hidden).toBool()
            || model->headerData(column, Qt::Horizontal, roles.width).toInt() == 0
            || label == QLatin1String("*") || label.startsWith(QLatin1String("FK_"))
            || label.endsWith(QLatin1String("_ID"));
        grid.setColumnHidden(column, hidden);
        if (name.endsWith(QLatin1String("_NAME")) || name.endsWith(QLatin1String("_CODE"))
            || name.endsWith(QLatin1String("_ABSTRACT")) || name.endsWith(QLatin1String("_URL")))
            grid.setColumnWidth(column, qBound(namedColumnWidth, grid.horizontalHeader()->sectionSizeHint(column) * 2,
                                               maximumColumnWidth));
    }
}

}
