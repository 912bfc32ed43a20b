// The remote file list, offscreen: rows and their texts, type descriptions, column layout,
// sorting by header and menu, selection flags.
#include "ftp/widgets/ftplistview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QTreeView>

using namespace corvanta::ftp;

namespace {

// Left to the end of the process: Qt's own statics go before a static application would.
void app()
{
    // Static because QApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "listview-test";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    // Set before the application is built, so the offscreen platform is chosen and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    // US English makes size and date texts predictable, for example the digit grouping in
    // 5,242,880 KB.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Size -1 and an invalid date are the defaults, and the view shows an empty size or date text for
// them.
FtpListEntry entry(const QString &name, FtpListEntry::Kind kind, qint64 size = -1, const QDateTime &modified = {})
{
    FtpListEntry e;
    e.Name = name;
    e.Type = kind;
    e.Size = size;
    e.Modified = modified;
    return e;
}

// The application exists before the fixture's widget.
struct WithApplication
{
    WithApplication() { app(); }
};

// Base classes are built before members, so app() runs before List constructs its widgets.
class ListViewTest : public ::testing::Test, private WithApplication
{
protected:
    void Fill()
    {
        List.AddParentEntry();
        List.AddEntry(entry("b.html", FtpListEntry::File, 2048, QDateTime(QDate(2026, 1, 2), QTime(10, 0))));
        List.AddEntry(entry("images", FtpListEntry::Directory));
        List.AddEntry(entry("A.png", FtpListEntry::File, 10, QDateTime(QDate(2025, 1, 2), QTime(0, 0))));
        List.AddEntry(entry("c.txt", FtpListEntry::File, 900000));
        List.AddEntry(entry("Docs", FtpListEntry::Directory));
        List.AddEntry(entry("nosize.bin", FtpListEntry::File));
    }
    QStringList Names() const
    {
        QStringList names;
        for (int r = 0; r < List.Model()->rowCount(); ++r)
            names << List.Model()->item(r, 0)->text();
        return names;
    }
    QString Text(const QString &name, int column) const
    {
        // Finds the row by the first matching name in the current order, so lookups stay right
        // after sorting.
        return List.Model()->item(int(Names().indexOf(name)), column)->text();
    }
    void Select(const QStringList &names)
    {
        QItemSelectionModel *selection = List.Details()->selectionModel();
        selection->clearSelection();
        // Each name is mapped to its current row, and the whole row is selected.
        for (const QString &name : names)
            selection->select(List.Model()->index(int(Names().indexOf(name)), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Emits the header's signal directly, which runs the list's sort handler without a mouse
    // event.
    void ClickHeader(int column) { emit List.Details()->header()->sectionClicked(column); }

    TFtpListView List;
};

TEST_F(ListViewTest, RowsCountsAndTexts)
{
    // The dot entry is dropped, and the explicit .. row means AddParentEntry in Fill adds no
    // second parent row.
    List.AddEntry(entry(".", FtpListEntry::Directory));
    List.AddEntry(entry("..", FtpListEntry::Directory));
    Fill();
    List.AddEntry(entry("one.bin", FtpListEntry::File, 1025));
    List.AddEntry(entry("empty.txt", FtpListEntry::File, 0));
    List.AddEntry(entry("huge.iso", FtpListEntry::File, qint64(5) << 30));
    EXPECT_EQ(Names().count(".."), 1);
    EXPECT_FALSE(Names().contains("."));
    // The counts leave out the parent row, giving two folders and seven files; nosize.bin is
    // counted but adds nothing to the bytes.
    EXPECT_EQ(List.DirCount(), 2);
    EXPECT_EQ(List.FileCount(), 7);
    EXPECT_EQ(List.TotalBytes(), 2048 + 10 + 900000 + 1025 + (qint64(5) << 30)); // beyond 32 bits

    // Sizes round up to whole kilobytes: 1025 bytes give 2 KB, 900000 give 879, and 5 << 30 give
    // 5242880, grouped by the locale.
    EXPECT_EQ(Text("one.bin", 1), "2 KB");
    EXPECT_EQ(Text("empty.txt", 1), "0 KB");
    EXPECT_EQ(Text("c.txt", 1), "879 KB");
    EXPECT_EQ(Text("huge.iso", 1), "5,242,880 KB");
    EXPECT_EQ(Text("nosize.bin", 1), "");
    EXPECT_EQ(Text("images", 1), "");
    EXPECT_EQ(Text("A.png", 2), QLocale().toString(QDate(2025, 1, 2), QLocale::ShortFormat)); // midnight: no time
    EXPECT_TRUE(Text("b.html", 2).startsWith(QLocale().toString(QDate(2026, 1, 2), QLocale::ShortFormat) + " "));
    EXPECT_EQ(Text("c.txt", 2), "");
    // Row 1 is b.html and row 2 is images, so both a file and a folder get icons.
    EXPECT_FALSE(List.Model()->item(1, 0)->icon().isNull());
    EXPECT_FALSE(List.Model()->item(2, 0)->icon().isNull());

    List.Clear();
    EXPECT_EQ(List.Model()->rowCount(), 0);
}

TEST_F(ListViewTest, TypeDescriptionsAndTheirCache)
{
    const QString folder = TFtpListView::TypeDescription("docs.old", true);
    EXPECT_FALSE(folder.isEmpty());
    // An unknown extension gives its upper-case form followed by File, a name without an extension
    // gives just File, and known extensions match regardless of case.
    EXPECT_EQ(TFtpListView::TypeDescription("notes.zzqq", false), "ZZQQ File");
    // A folder between two files neither uses nor changes the file cache.
    EXPECT_EQ(TFtpListView::TypeDescription("other.zzqq", true), folder);
    EXPECT_EQ(TFtpListView::TypeDescription("again.zzqq", false), "ZZQQ File");
    EXPECT_EQ(TFtpListView::TypeDescription("README", false), "File");
    EXPECT_EQ(TFtpListView::TypeDescription("logo.png", false), "PNG image");
    EXPECT_EQ(TFtpListView::TypeDescription("LOGO.PNG", false), "PNG image");
}

TEST_F(ListViewTest, FixedColumnWidthsAndHiddenColumns)
{
    Fill();
    TOptionsView options;
    options.AutoWidth = false;
    List.LayoutColumns(true, options);
    QTreeView *tree = List.Details();
    // With AutoWidth off, each column gets a fixed width: name 150, size and date 100, type 250.
    EXPECT_EQ(tree->columnWidth(0), 150);
    EXPECT_EQ(tree->columnWidth(1), 100);
    EXPECT_EQ(tree->columnWidth(2), 100);
    EXPECT_EQ(tree->columnWidth(3), 250);
    // When only the type column is listed, size and date are hidden and type stays visible.
    options.VisibleColumns = {vcType};
    List.LayoutColumns(true, options);
    EXPECT_TRUE(tree->isColumnHidden(1));
    EXPECT_TRUE(tree->isColumnHidden(2));
    EXPECT_FALSE(tree->isColumnHidden(3));
}

TEST_F(ListViewTest, SortingByHeadersAndMenu)
{
    Fill();
    // Rows keep the server's order until the user sorts.
    EXPECT_EQ(Names(), (QStringList{"..", "b.html", "images", "A.png", "c.txt", "Docs", "nosize.bin"}));

    ClickHeader(1); // size, ascending: folders (-1) first
    EXPECT_EQ(Names().mid(3), (QStringList{"nosize.bin", "A.png", "b.html", "c.txt"}));
    ClickHeader(1); // size again: descending
    EXPECT_EQ(Names().first(), "c.txt");
    ClickHeader(0); // name, in the direction last used for names
    // Name order puts .. first, then folders, then files, each compared without regard to case.
    EXPECT_EQ(Names(), (QStringList{"..", "Docs", "images", "A.png", "b.html", "c.txt", "nosize.bin"}));
    ClickHeader(0);
    // The second click reverses the whole list, parent row included.
    EXPECT_EQ(Names(), (QStringList{"nosize.bin", "c.txt", "b.html", "A.png", "images", "Docs", ".."}));
    ClickHeader(2); // date: no date counts as the zero date
    // Only A.png and b.html have dates, so they sort last, with 2025 before 2026.
    EXPECT_EQ(Names().mid(5), (QStringList{"A.png", "b.html"}));

    std::unique_ptr<QMenu> order(List.BuildOrderMenu(nullptr));
    ASSERT_EQ(order->actions().size(), 4);
    EXPECT_TRUE(order->actions()[0]->isChecked());
    order->actions()[3]->trigger(); // by Type: rows without a size text first, by name
    EXPECT_EQ(List.SortKey, TFtpListView::skType);
    EXPECT_TRUE(order->actions()[3]->isChecked());
    EXPECT_EQ(Names().mid(0, 4), (QStringList{"..", "Docs", "images", "nosize.bin"}));
}

TEST_F(ListViewTest, SelectionFlagsAndSelection)
{
    Fill();
    Select({".."});
    // Selecting only the parent row counts as a selection but allows neither rename nor
    // multi-transfer.
    EXPECT_TRUE(List.HasSelection);
    EXPECT_FALSE(List.NoParentSelected);
    EXPECT_FALSE(List.MultiTransfer);
    EXPECT_FALSE(List.RenameAllowed);

    Select({"b.html"});
    // A single file allows rename but not multi-transfer; a single folder allows both.
    EXPECT_TRUE(List.SingleSelection);
    EXPECT_TRUE(List.FileSelected);
    EXPECT_TRUE(List.RenameAllowed);
    EXPECT_FALSE(List.MultiTransfer);

    Select({"images"});
    EXPECT_TRUE(List.DirSelected);
    EXPECT_TRUE(List.RenameAllowed);
    EXPECT_TRUE(List.MultiTransfer);

    Select({"b.html", "c.txt", "Docs"});
    // With several rows, rename is off and FileSelected is false even though files are among them.
    EXPECT_FALSE(List.SingleSelection);
    EXPECT_FALSE(List.RenameAllowed);
    EXPECT_FALSE(List.FileSelected);
    EXPECT_TRUE(List.MultiTransfer);
    QString dirs, files;
    qint64 kb = 0;
    // Folder and file names come back separately, each ended by a newline, and kb sums each file's
    // rounded size: 2 for b.html plus 879 for c.txt.
    List.GetSelection(dirs, files, kb);
    EXPECT_EQ(dirs, "Docs\n");
    EXPECT_EQ(files, "b.html\nc.txt\n");
    EXPECT_EQ(kb, 2 + 879);

    Select({});
    // An empty selection reports no parent selected and still allows multi-transfer.
    EXPECT_FALSE(List.HasSelection);
    EXPECT_TRUE(List.NoParentSelected);
    EXPECT_TRUE(List.MultiTransfer);
}

TEST_F(ListViewTest, ViewMenuSwitchesTheStyle)
{
    std::unique_ptr<QMenu> view(List.BuildViewMenu(nullptr));
    QStringList captions;
    for (QAction *a : view->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Large icons", "Small icons", "List", "Details"}));
    // Details is the initial style, and triggering another entry moves the check mark, so the
    // entries act as one exclusive group.
    EXPECT_TRUE(view->actions()[3]->isChecked());
    view->actions()[0]->trigger();
    EXPECT_EQ(List.ViewStyle(), TFtpListView::vsLargeIcons);
    EXPECT_TRUE(view->actions()[0]->isChecked());
    EXPECT_FALSE(view->actions()[3]->isChecked());
}

}
