#pragma once

#include "ftp/siteupload.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QString>

namespace corvanta::app {

// The rows of the upload list: the files a scan offers, each with its check box, in the order
// the scan delivers them. A row whose upload the server's hash did not confirm is marked.
class TUploadListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { colName, colDestination, colModified, colSize, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void Clear();
    // Appends checked rows.
    void Append(const QList<ftp::TUploadFile> &files);
    void SetAllChecked(bool checked);
    QList<ftp::TUploadFile> CheckedFiles() const;
    // Marks the rows of these paths as not confirmed by the server.
    void MarkMismatched(const QStringList &paths);
    const ftp::TUploadFile &File(int row) const { return m_rows[row].file; }
    bool Checked(int row) const { return m_rows[row].checked; }
    bool Mismatched(int row) const { return m_rows[row].mismatched; }

private:
    struct Row
    {
        ftp::TUploadFile file;
        bool checked = true;
        bool mismatched = false;
    };
    QList<Row> m_rows;
};

// The "Last Modified" text: the short date and the long time of the user's locale, the time
// left out at exactly midnight.
QString ModifiedText(const QDateTime &modified);
// The remote folder of a file relative to the upload's remote folder: "images/thumbs/", or
// empty for a file at the top.
QString DestinationOf(const QString &path);

}
