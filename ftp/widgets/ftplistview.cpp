/*
 * Shows one QStandardItemModel through two views: a tree for the details style and a list for the
 * icon styles. A stacked layout switches between them, and both share the tree's selection model.
 * Rows are built by addRow, which keeps each entry's size, folder flag and modification time as
 * data on the name cell. RowData and Sort read that data back. Every selection change recomputes
 * the public flags the panel uses to enable its commands. A rename edits the name in place, puts
 * the old name back, and reports the change through NameEdited; the new name is shown only after
 * RenameRow is called.
 */
#include "ftp/widgets/ftplistview.h"

#include "common/datetime.h"
#include "ftp/ftptext.h"

#include <QActionGroup>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QMutex>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace corvanta::ftp {

namespace {

// The column order matches the header labels and the keys table in headerClicked.
enum Column { colName, colSize, colDate, colType };

// Stored on the name cell of each row so that sorting and RowData do not have to parse the display
// text.
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr int kModifiedRole = Qt::UserRole + 2;
constexpr int kIsDirRole = Qt::UserRole + 3;

QString extensionOf(const QString &name)
{
    // Takes the text from the last dot on: "a.tar.gz" gives ".gz", "README" gives an empty string,
    // and ".bashrc" gives ".bashrc".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString fallbackDescription(const QString &name)
{
    // For "report.pdf" this is "PDF" plus a space plus DriftwayText("File"). With no extension,
    // the leading space is trimmed away and only the word remains.
    return (extensionOf(name).mid(1).toUpper() + u' ' + DriftwayText("File")).trimmed();
}

QIcon lookUpIcon(const QString &name, bool isDirectory)
{
    const QStyle *style = QApplication::style();
    if (isDirectory)
        return QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    // Matches on the name's extension only; file contents are never read.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(),
                            QIcon::fromTheme(mime.genericIconName(), style->standardIcon(QStyle::SP_FileIcon)));
}

// One icon per extension, shared by every row that has it: each icon of its own would load
// and decode its images again, which for a large folder takes seconds.
QIcon iconFor(const QString &name, bool isDirectory)
{
    static QHash<QString, QIcon> cache; // icons live on the user-interface thread only
    // Folders share the key "/", which cannot collide with an extension key because those are
    // empty or start with ".". Lower-casing lets "A.JPG" and "b.jpg" share one icon.
    const QString key = isDirectory ? QStringLiteral("/") : extensionOf(name).toLower();
    auto found = cache.constFind(key);
    if (found == cache.constEnd())
        found = cache.insert(key, lookUpIcon(name, isDirectory));
    return *found;
}

QString sizeText(const TExtraFileData &record, bool hasSize)
{
    // Folders and entries without a known size show an empty cell. Sort by type relies on that
    // empty cell.
    if (record.IsDirectory || !hasSize)
        return {};
    return QLocale().toString(record.SizeKB()) + u' ' + DriftwayText("KB");
}

QString dateText(const QDateTime &modified)
{
    // Missing dates and dates not later than zeroDateTime show as empty.
    if (!modified.isValid() || modified <= zeroDateTime())
        return {};
    const QDateTime local = modified.toLocalTime();
    const QString date = QLocale().toString(local.date(), QLocale::ShortFormat);
    // A time of exactly midnight is taken as "date only" and shows no time.
    if (local.time() == QTime(0, 0))
        return date;
    return date + u' ' + QLocale().toString(local.time(), QLocale::LongFormat);
}

int sign(int value)
{
    // Maps any comparison result to -1, 0 or 1, which is what the sort lambda expects.
    return (value > 0) - (value < 0);
}

}

QSet<TVisibleColumn> TOptionsView::AllColumns()
{
    return {vcSize, vcDate, vcType};
}

TFtpListView::TFtpListView(QWidget *parent)
    : QWidget(parent), m_model(new QStandardItemModel(this)), m_tree(new QTreeView), m_icons(new QListView),
      m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("InternalListView"));
    m_model->setHorizontalHeaderLabels({DriftwayText("Name"), DriftwayText("Size"), DriftwayText("Date"),
                                        DriftwayText("Type")});
    m_model->horizontalHeaderItem(colSize)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tree->setModel(m_model);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->header()->setSectionsClickable(true);
    // Without stretching, the widths that LayoutColumns sets stay as set.
    m_tree->header()->setStretchLastSection(false);
    m_icons->setModel(m_model);
    // Sharing the selection model keeps the selection when the style changes. Every selection
    // query reads it through m_tree.
    m_icons->setSelectionModel(m_tree->selectionModel()); // one selection for every view style
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_stack->addWidget(m_tree);
    m_stack->addWidget(m_icons);
    m_stack->setCurrentWidget(m_tree);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &TFtpListView::headerClicked);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFtpListView::UpdateSelectionState);
    // The only source of finished in-place renames; see itemChanged.
    connect(m_model, &QStandardItemModel::itemChanged, this, &TFtpListView::itemChanged);
}

void TFtpListView::Clear()
{
    // Reset before the rows are freed, so a later itemChanged is never compared with a deleted
    // item.
    m_editing = nullptr;
    m_model->removeRows(0, m_model->rowCount());
    UpdateSelectionState();
}

void TFtpListView::AddEntry(const FtpListEntry &entry)
{
    if (entry.Name == u"." || entry.Name == u"..")
        return;
    TExtraFileData record = TExtraFileData::FromEntry(entry);
    // A negative size from the listing means the size is unknown.
    const bool hasSize = entry.Size >= 0;
    if (record.IsDirectory) {
        ++m_dirCount;
        // With -1, an ascending sort by size puts folders before every file, including empty ones.
        record.Size = -1; // folders sort before files by size
    } else {
        // The counts and total build up here; callers reset them with the Set methods before a new
        // listing.
        ++m_fileCount;
        if (hasSize)
            m_totalBytes += record.Size;
    }
    addRow(record, entry.Modified);
    // addRow leaves the size cell empty, so its text is filled here on the row just appended.
    m_model->item(m_model->rowCount() - 1, colSize)->setText(sizeText(record, hasSize));
}

void TFtpListView::AddParentEntry()
{
    TExtraFileData record;
    record.Name = QStringLiteral("..");
    record.IsDirectory = true;
    record.Size = -1;
    // The parent row has no date, so its date cell is empty and it sorts as zeroDateTime by date.
    addRow(record, {});
}

void TFtpListView::addRow(const TExtraFileData &record, const QDateTime &modified)
{
    auto *name = new QStandardItem(iconFor(record.Name, record.IsDirectory), record.Name);
    name->setData(QVariant::fromValue(record.Size), kSizeRole);
    name->setData(record.IsDirectory, kIsDirRole);
    name->setData(modified, kModifiedRole);
    auto *size = new QStandardItem;
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QList<QStandardItem *> row{name, size, new QStandardItem(dateText(modified)),
                               new QStandardItem(TypeDescription(record.Name, record.IsDirectory))};
    // Every cell starts read-only; EditName makes only the name cell editable, for the length of
    // one edit.
    for (QStandardItem *item : row)
        item->setEditable(false);
    m_model->appendRow(row);
}

void TFtpListView::EditName(int row)
{
    QStandardItem *name = m_model->item(row, colName);
    // m_editing is assigned after this call, so the itemChanged from the flag change is ignored.
    name->setEditable(true); // a change of flags is an itemChanged too: not yet an edit
    m_editing = name;
    m_editingFrom = name->text();
    CurrentView()->edit(name->index());
}

void TFtpListView::itemChanged(QStandardItem *item)
{
    if (item != m_editing)
        return;
    // Cleared before the setEditable and setText calls below, which emit itemChanged again and
    // must not be taken as a second edit.
    m_editing = nullptr;
    item->setEditable(false);
    const QString edited = item->text();
    if (edited == m_editingFrom)
        return;
    // The server decides: the row keeps its name until the rename succeeded.
    item->setText(m_editingFrom);
    // The row index is taken at emit time; the old name is what the row shows again.
    emit NameEdited(item->row(), m_editingFrom, edited);
}

void TFtpListView::RenameRow(int row, const QString &name)
{
    QStandardItem *caption = m_model->item(row, colName);
    // The folder flag comes from the stored data, so the new icon and type text follow the new
    // name's extension.
    const bool isDirectory = caption->data(kIsDirRole).toBool();
    caption->setText(name);
    caption->setIcon(iconFor(name, isDirectory));
    m_model->item(row, colType)->setText(TypeDescription(name, isDirectory));
}

QList<int> TFtpListView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted so that callers get row order whatever order the selection model returns.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QAbstractItemView *TFtpListView::CurrentView() const
{
    return m_style == vsDetails ? static_cast<QAbstractItemView *>(m_tree) : m_icons;
}

TExtraFileData TFtpListView::RowData(int row) const
{
    TExtraFileData record;
    const QStandardItem *name = m_model->item(row, colName);
    record.Name = name->text();
    // Folders and the parent row give -1 here. The modification time is not part of the record.
    record.Size = name->data(kSizeRole).toLongLong();
    record.IsDirectory = name->data(kIsDirRole).toBool();
    return record;
}

QString TFtpListView::TypeDescription(const QString &name, bool isDirectory)
{
    if (isDirectory) {
        // Folders use the MIME database's description of inode/directory, with the name-based text
        // as a fallback.
        const QString folder = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return folder.isEmpty() ? fallbackDescription(name) : folder;
    }
    // One cache for every list of the program, as lists may live in several windows.
    static QMutex mutex;
    // A one-entry cache in front of the hash. extensionOf never returns "?", so these starting
    // values are never served.
    static QString cachedExt = QStringLiteral("?");
    static QString cachedText = QStringLiteral("? File");
    const QString ext = extensionOf(name);
    // One lock guards all the static caches, because this static method may be called from any
    // thread.
    const QMutexLocker lock(&mutex);
    if (ext == cachedExt)
        return cachedText;
    // The desktop's answer for an extension does not change while the program runs; asking
    // it again for every row of a large folder of mixed types would cost seconds.
    static QHash<QString, QString> described;
    auto found = described.constFind(ext);
    if (found == described.constEnd()) {
        const QMimeType mime = ext.isEmpty() ? QMimeType()
                                             : QMimeDatabase().mimeTypeForFile(u'x' + ext, QMimeDatabase::MatchExtension);
        // The default type, which is what an unknown extension maps to, counts as having no
        // description.
        const QString comment = mime.isValid() && !mime.isDefault() ? mime.comment() : QString();
        found = described.insert(ext, comment.isEmpty() ? fallbackDescription(name) : comment);
    }
    cachedExt = ext;
    cachedText = *found;
    return cachedText;
}

void TFtpListView::LayoutColumns(bool connected, const TOptionsView &options)
{
    // A hidden column keeps its width untouched. Otherwise it gets the fixed width if it cannot
    // fit or AutoWidth is off. When connected it is sized to its rows, and when not connected it
    // is sized to its header text.
    const auto layout = [&](int column, bool visible, int fixedWidth, bool fits) {
        m_tree->setColumnHidden(column, !visible);
        if (!visible)
            return;
        if (!fits || !options.AutoWidth) {
            m_tree->setColumnWidth(column, fixedWidth);
        } else if (connected) {
            m_tree->resizeColumnToContents(column);
        } else {
            m_tree->setColumnWidth(column, m_tree->header()->sectionSizeHint(column));
        }
    };
    layout(colName, true, 150, true);
    // Size never auto-fits, so it is always 100 pixels wide while visible; the name column is
    // always shown.
    layout(colSize, options.VisibleColumns.contains(vcSize), 100, false);
    layout(colDate, options.VisibleColumns.contains(vcDate), 100, true);
    layout(colType, options.VisibleColumns.contains(vcType), 250, true);
}

void TFtpListView::GetSelection(QString &dirNames, QString &fileNames, qint64 &selectedKB) const
{
    dirNames.clear();
    fileNames.clear();
    selectedKB = 0;
    // For example, files "a" and "b" plus folder "d" give fileNames "a\nb\n" and dirNames "d\n".
    // The parent row counts as a folder named "..".
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows()) {
        const TExtraFileData record = RowData(index.row());
        if (record.IsDirectory) {
            dirNames += record.Name + u'\n';
        } else {
            fileNames += record.Name + u'\n';
            selectedKB += record.SizeKB();
        }
    }
}

void TFtpListView::UpdateSelectionState()
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    HasSelection = !rows.isEmpty();
    SingleSelection = rows.size() == 1;
    // The flags start permissive and the loop below narrows them.
    NoParentSelected = true;
    MultiTransfer = true;
    FileSelected = DirSelected = RenameAllowed = false;
    for (const QModelIndex &index : rows) {
        const TExtraFileData record = RowData(index.row());
        // Any selection that includes the parent row blocks delete and multi-file transfer.
        if (record.IsParentEntry()) {
            NoParentSelected = false;
            MultiTransfer = false;
        } else if (record.IsDirectory) {
            if (SingleSelection)
                DirSelected = RenameAllowed = true;
        } else if (SingleSelection) {
            FileSelected = RenameAllowed = true;
            // One file alone gives FileSelected and RenameAllowed but no MultiTransfer. A file
            // together with a folder sets neither of the Selected flags and keeps MultiTransfer.
            MultiTransfer = false;
        }
    }
    emit SelectionStateChanged();
}

// Returns a reference to the matching flag, so headerClicked can flip it in place.
bool &TFtpListView::descending(int key)
{
    switch (key) {
    case skDate:
        return DateDescending;
    case skSize:
        return SizeDescending;
    case skType:
        return TypeDescending;
    default:
        return NameDescending;
    }
}

void TFtpListView::Sort()
{
    QList<QList<QStandardItem *>> rows;
    // takeRow removes the items without deleting them; they are appended back in the new order.
    while (m_model->rowCount() > 0)
        rows << m_model->takeRow(0);
    const int key = SortKey;
    const bool down = descending(key);
    const auto compare = [key](const QList<QStandardItem *> &a, const QList<QStandardItem *> &b) {
        const bool dirA = a[colName]->data(kIsDirRole).toBool();
        const bool dirB = b[colName]->data(kIsDirRole).toBool();
        switch (key) {
        case skDate: {
            const QDateTime ta = a[colName]->data(kModifiedRole).toDateTime();
            const QDateTime tb = b[colName]->data(kModifiedRole).toDateTime();
            const QDateTime za = ta.isValid() ? ta : zeroDateTime();
            const QDateTime zb = tb.isValid() ? tb : zeroDateTime();
            // Missing dates count as zeroDateTime, so they come first in ascending order.
            return za < zb ? -1 : (zb < za ? 1 : 0);
        }
        case skSize: {
            const qint64 sa = a[colName]->data(kSizeRole).toLongLong();
            const qint64 sb = b[colName]->data(kSizeRole).toLongLong();
            return sa < sb ? -1 : (sb < sa ? 1 : 0);
        }
        case skType: {
            const auto text = [](const QList<QStandardItem *> &row) {
                // Rows with an empty size cell, which are folders and files of unknown size,
                // compare as a space plus their name. That puts them ahead of type texts that
                // start with a letter.
                return row[colSize]->text().isEmpty() ? u' ' + row[colName]->text() : row[colType]->text();
            };
            return sign(QString::compare(text(a), text(b), Qt::CaseSensitive));
        }
        default: {
            // The leading space puts folders before files when ascending and after them when
            // descending. Upper-casing makes names compare without regard to case.
            const QString na = (dirA ? QStringLiteral(" ") : QString()) + a[colName]->text().toUpper();
            const QString nb = (dirB ? QStringLiteral(" ") : QString()) + b[colName]->text().toUpper();
            return sign(QString::compare(na, nb, Qt::CaseSensitive));
        }
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        const int c = compare(a, b);
        // A strict test in either direction keeps rows that compare equal in their previous order
        // under stable_sort.
        return down ? c > 0 : c < 0;
    });
    for (const QList<QStandardItem *> &row : rows)
        m_model->appendRow(row);
}

void TFtpListView::headerClicked(int column)
{
    static constexpr int keys[] = {skName, skSize, skDate, skType};
    // The key enum's values are not in column order (skDate is 1 while colDate is 2), so the
    // column is mapped through this table.
    const int key = keys[column];
    // Clicking the current key's column flips its direction. Clicking another column switches key
    // and keeps that key's last direction.
    if (key == SortKey)
        descending(key) = !descending(key);
    else
        SortKey = key;
    Sort();
}

void TFtpListView::SetViewStyle(TViewStyle style)
{
    m_style = style;
    if (style == vsDetails) {
        m_stack->setCurrentWidget(m_tree);
        return;
    }
    // Large icons is icon mode with 32-pixel icons. Small icons and List are list mode with
    // 16-pixel icons, flowing left to right or top to bottom, and both wrap.
    m_icons->setViewMode(style == vsLargeIcons ? QListView::IconMode : QListView::ListMode);
    m_icons->setIconSize(style == vsLargeIcons ? QSize(32, 32) : QSize(16, 16));
    m_icons->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    m_icons->setWrapping(true);
    m_stack->setCurrentWidget(m_icons);
}

QMenu *TFtpListView::BuildViewMenu(QWidget *owner)
{
    auto *menu = new QMenu(DriftwayText("View"), owner);
    auto *group = new QActionGroup(menu);
    const std::pair<const char *, TViewStyle> items[] = {
        {"Large icons", vsLargeIcons}, {"Small icons", vsSmallIcons}, {"List", vsList}, {"Details", vsDetails}};
    for (const auto &[caption, style] : items) {
        QAction *action = menu->addAction(DriftwayText(caption));
        action->setCheckable(true);
        // The check mark shows the style at the time the menu was built; the action group keeps
        // the marks exclusive after that.
        action->setChecked(style == m_style);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, style = style] { SetViewStyle(style); });
    }
    return menu;
}

QMenu *TFtpListView::BuildOrderMenu(QWidget *owner)
{
    auto *menu = new QMenu(DriftwayText("Order"), owner);
    auto *group = new QActionGroup(menu);
    const std::pair<const char *, int> items[] = {
        {"by Name", skName}, {"by Size", skSize}, {"by Date", skDate}, {"by Type", skType}};
    for (const auto &[caption, key] : items) {
        QAction *action = menu->addAction(DriftwayText(caption));
        action->setCheckable(true);
        action->setChecked(key == skName);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, key = key] {
            // Only the key changes; the direction stays whatever that key last had.
            SortKey = key;
            Sort();
        });
    }
    return menu;
}

}
