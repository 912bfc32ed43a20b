/*
 * Table model behind the upload list: one row per scanned file with a check flag and a mismatch
 * flag, shown in four columns. Append adds scan results at the end, all checked. setData and
 * SetAllChecked change the check flags, CheckedFiles hands the checked files over in list order,
 * and MarkMismatched flags rows the server did not confirm. Mismatched rows are drawn red in every
 * column and carry a tooltip. Clear resets everything, which is the only way a mismatch flag goes
 * away.
 */
#include "uploadlist.h"

#include <QBrush>
#include <QLocale>

namespace corvanta::app {

namespace {

const char *const headers[] = {"Name", "Destination", "Last Modified", "Size"};

QString longTimeFormat()
{
    // The locale's long format names the time zone, which the file times do not need.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // 't' is the time-zone field in Qt's format strings. trimmed() drops the space that stood
    // before it at the end.
    format.remove(u't');
    return format.trimmed();
}

}

QString ModifiedText(const QDateTime &modified)
{
    const QLocale locale;
    const QString date = locale.toString(modified.date(), QLocale::ShortFormat);
    // A value at exactly 00:00:00.000 shows only its date, so a file modified at midnight has no
    // time in its text.
    if (modified.time() == QTime(0, 0))
        return date;
    // The format is worked out once per process, on the first call.
    static const QString timeFormat = longTimeFormat();
    return date + u' ' + locale.toString(modified.time(), timeFormat);
}

QString DestinationOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // The slash is kept: "images/thumbs/a.png" gives "images/thumbs/", and "index.html" gives an
    // empty string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

int TUploadListModel::rowCount(const QModelIndex &parent) const
{
    // Any valid parent has no children, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TUploadListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TUploadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colName:
            return row.file.Path;
        case colDestination:
            return DestinationOf(row.file.Path);
        case colModified:
            return ModifiedText(row.file.Modified);
        case colSize:
            // The size is the raw byte count with no unit or grouping.
            return QString::number(row.file.Size);
        }
        return {};
    case Qt::CheckStateRole:
        if (index.column() == colName)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == colSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        // The red brush applies to every column of the row, which is why MarkMismatched signals
        // the whole row.
        if (row.mismatched)
            return QBrush(Qt::red);
        return {};
    case Qt::ToolTipRole:
        if (row.mismatched)
            return QStringLiteral("The server's copy did not match this file after the upload; the file on the "
                                  "server was left as it was.");
        return {};
    }
    return {};
}

QVariant TUploadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(headers[section]);
    if (role == Qt::TextAlignmentRole && section == colSize)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TUploadListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every cell is selectable, but only the name cell has a check box, matching what setData
    // accepts.
    if (index.column() == colName)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TUploadListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != colName || role != Qt::CheckStateRole)
        return false;
    // Only Checked counts as checked, so a partially checked state clears the flag.
    m_rows[index.row()].checked = value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void TUploadListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TUploadListModel::Append(const QList<ftp::TUploadFile> &files)
{
    // Required: an empty list would make beginInsertRows get a last row below the first.
    if (files.isEmpty())
        return;
    const int first = int(m_rows.size());
    // With 3 rows already there and 2 files, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + int(files.size()) - 1);
    for (const ftp::TUploadFile &file : files)
        m_rows.append({file, true, false});
    endInsertRows();
}

void TUploadListModel::SetAllChecked(bool checked)
{
    for (Row &row : m_rows)
        row.checked = checked;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, colName), index(int(m_rows.size()) - 1, colName), {Qt::CheckStateRole});
}

QList<ftp::TUploadFile> TUploadListModel::CheckedFiles() const
{
    QList<ftp::TUploadFile> files;
    for (const Row &row : m_rows)
        if (row.checked)
            files << row.file;
    return files;
}

void TUploadListModel::MarkMismatched(const QStringList &paths)
{
    // The set gives constant-time lookup per row. Duplicate paths collapse, and paths not in the
    // list are ignored.
    const QSet<QString> marked(paths.cbegin(), paths.cend());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (marked.contains(m_rows[i].file.Path)) {
            m_rows[i].mismatched = true;
            // One signal per marked row, across all columns, because the foreground and tooltip
            // roles change in every cell.
            emit dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
        }
    }
}

}
