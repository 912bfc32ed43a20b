/*
 * Prepares the process environment before the application object is built, because Qt reads the
 * platform plugin and runtime folder at construction. A compile-time switch picks between a widget
 * application and a GUI-only one.
 */
#include "common/tempdir.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef CORVANTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// The main of tests that need fonts or widgets: an offscreen application in a temporary home.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    corvanta::test::PointUserFoldersAt(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkdir(runtime);
    // Owner-only permissions, because Qt warns about a runtime folder that other users can reach.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // The application takes argc by reference and may remove its own arguments before Google Mock
    // parses the rest.
    TestApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
