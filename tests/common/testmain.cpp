#include "common/tempdir.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

// Every test process gets its own home, data, config and documents folders, so that the
// program's default locations resolve inside a temporary folder and never in the real home.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    corvanta::test::PointUserFoldersAt(home.path());

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
