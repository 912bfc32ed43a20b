#include "app/application.h"
#include "common/tempdir.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

// The GUI tests run the real widgets on the offscreen platform, inside the program's own
// QApplication (its general error display included), with the per-user folders in a temporary
// folder.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    corvanta::test::PointUserFoldersAt(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    corvanta::app::Application application(argc, argv);

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
