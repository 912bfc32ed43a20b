#pragma once

#include "ftp/ftpbatchprocessing.h"
#include "ftp/ftplisting.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QWidget>

class QAbstractItemView;
class QActionGroup;
class QListView;
class QMenu;
class QStackedLayout;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace corvanta::ftp {

enum TVisibleColumn { vcSize, vcDate, vcType };

// How the panel shows its list.
struct TOptionsView
{
    bool AutoWidth = true;
    // Parts of the panel around the list.
    bool ShowLogWindow = true;
    bool ShowRemoteDirectory = true;
    QSet<TVisibleColumn> VisibleColumns = AllColumns();

    // Out of line: GCC 12 takes an inlined QSet from a brace list for a dangling pointer.
    static QSet<TVisibleColumn> AllColumns();
};

// The entries of the current remote folder: one row per entry with its name, size, date and
// type, folders first by name, sortable by name, size, date or type in either direction.
class TFtpListView : public QWidget
{
    Q_OBJECT

public:
    enum TSortKey { skName = 0, skDate = 1, skSize = 2, skType = 3 };
    enum TViewStyle { vsLargeIcons, vsSmallIcons, vsList, vsDetails };

    explicit TFtpListView(QWidget *parent = nullptr);

    int SortKey = skName;
    bool NameDescending = false;
    bool DateDescending = false;
    bool SizeDescending = false;
    bool TypeDescending = false;

    // Recomputed on every selection change.
    bool HasSelection = false;
    bool SingleSelection = false;
    bool NoParentSelected = true;
    bool MultiTransfer = true;
    bool FileSelected = false;
    bool DirSelected = false;
    bool RenameAllowed = false;

    void Clear();
    // "." and ".." are ignored: the panel adds its own parent entry.
    void AddEntry(const FtpListEntry &entry);
    void AddParentEntry();
    void SetFileCount(int count) { m_fileCount = count; }
    void SetDirCount(int count) { m_dirCount = count; }
    void SetTotalBytes(qint64 bytes) { m_totalBytes = bytes; }
    int FileCount() const { return m_fileCount; }
    int DirCount() const { return m_dirCount; }
    qint64 TotalBytes() const { return m_totalBytes; }

    void LayoutColumns(bool connected, const TOptionsView &options);
    // The selected folders' and files' names, each followed by a line break, and the
    // selected files' size in kilobytes.
    void GetSelection(QString &dirNames, QString &fileNames, qint64 &selectedKB) const;
    void UpdateSelectionState();
    // Sorts the rows by SortKey in that key's direction.
    void Sort();

    // The desktop's description of a file type; the last file extension asked for is cached.
    static QString TypeDescription(const QString &name, bool isDirectory);

    QMenu *BuildViewMenu(QWidget *owner);
    QMenu *BuildOrderMenu(QWidget *owner);
    void SetViewStyle(TViewStyle style);
    TViewStyle ViewStyle() const { return m_style; }

    // Starts editing a row's name in place; NameEdited reports a changed name, which the row
    // shows only once RenameRow confirms it.
    void EditName(int row);
    // The row's caption, icon and type text for its new name.
    void RenameRow(int row, const QString &name);
    // The rows selected, in row order.
    QList<int> SelectedRows() const;

    QTreeView *Details() const { return m_tree; }
    QListView *Icons() const { return m_icons; }
    // The view of the current style, which has the focus and the selection.
    QAbstractItemView *CurrentView() const;
    QStandardItemModel *Model() const { return m_model; }
    // The record of a row, for the panel's commands.
    TExtraFileData RowData(int row) const;

signals:
    void SelectionStateChanged();
    void NameEdited(int row, const QString &oldName, const QString &newName);

private:
    void addRow(const TExtraFileData &data, const QDateTime &modified);
    void headerClicked(int column);
    void itemChanged(QStandardItem *item);
    bool &descending(int key);

    QStandardItemModel *m_model;
    QTreeView *m_tree;
    QListView *m_icons;
    QStackedLayout *m_stack;
    TViewStyle m_style = vsDetails;
    QStandardItem *m_editing = nullptr;
    QString m_editingFrom;
    int m_fileCount = 0;
    int m_dirCount = 0;
    qint64 m_totalBytes = 0;
};

}
