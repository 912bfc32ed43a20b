// Dragging entries between the two lists of the two-list dialog with the mouse. Qt's offscreen
// platform runs no drag, so this executable runs on X (a virtual display, see CMakeLists.txt).

#include "app/relationdialogs.h"
#include "db/corvantadm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using namespace corvanta;

namespace {

void sendMouse(QObject *receiver, QEvent::Type type, const QPoint &at, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent event(type, at, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

// Drags an entry of one list onto the other with the mouse: press, moves with the button held,
// and the drop, which comes from the drag's own event loop once the drag has begun.
void dragEntry(QListWidget &from, int row, QListWidget &to)
{
    const QPoint start = from.visualItemRect(from.item(row)).center();
    const QPoint end = to.viewport()->rect().center();
    QTimer dropper;
    QObject::connect(&dropper, &QTimer::timeout, [&] {
        if (!from.findChild<QDrag *>())
            return;
        dropper.stop();
        QWindow *window = to.window()->windowHandle();
        const QPoint global = to.viewport()->mapToGlobal(end);
        sendMouse(window, QEvent::MouseMove, end, global, Qt::NoButton, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, end, global, Qt::LeftButton, Qt::NoButton);
    });
    dropper.start(10);
    QWidget *viewport = from.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // QTest's moves do not report the held button.
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = start + QPoint(0, step * QApplication::startDragDistance());
        sendMouse(viewport, QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton);
    }
    if (dropper.isActive()) {
        ADD_FAILURE() << "no drag began";
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
    }
}

QStringList names(const QList<db::TDualListItem> &entries)
{
    QStringList result;
    for (const db::TDualListItem &entry : entries)
        result << QStringLiteral("%1:%2:%3").arg(entry.Name).arg(entry.Id).arg(entry.WasMember ? "member" : "new");
    return result;
}

TEST(TwoListDialog, EntriesDraggedBetweenTheListsChangeSides)
{
    db::TDualLists lists{QStringLiteral("Items for \"News\""), 1,
                         {{11, QStringLiteral("Ünï & <a>"), false}, {12, QStringLiteral("b"), false}},
                         {{21, QStringLiteral("c"), true}}};
    app::TDualListDialog dialog(lists);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dragEntry(dialog.source(), 0, dialog.destination());
    // A press soon after the last one would be a double-click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    dragEntry(dialog.destination(), 0, dialog.source());
    dialog.accept();
    EXPECT_EQ(names(lists.Source), QStringList({"b:12:new", "c:21:member"}));
    EXPECT_EQ(names(lists.Destination), QStringList({"Ünï & <a>:11:new"}));
}

}
