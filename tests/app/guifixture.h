#pragma once

#include "app/corvantamainfrm.h"
#include "common/tempdir.h"
#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::test {

// One GUI test: fresh per-user folders and settings (tips off unless the test turns them on),
// the dialogs script, and helpers to start the real window the way the program does.
class GuiTest : public testing::Test
{
protected:
    GuiTest();
    ~GuiTest() override;

    // The program's database file, created with the sample project; the data module of the
    // start on it (nullptr when it could not be opened).
    std::unique_ptr<db::TDataMod> openSample();
    // The main window on dm, shown, after its first idle pass.
    std::unique_ptr<app::TMainForm> showWindow(db::TDataMod &dm, const std::vector<app::TabDescriptor> &tabs = {});
    // Triggers a command by its id; fails the test when it is missing or disabled.
    static void trigger(app::TMainForm &window, const char *id);
    // Waits for the window's build to end.
    static bool waitForBuild(app::TMainForm &window);

    TempDir home;
    ScriptedDialogs dialogs;
};

// Waits (processing events) until pred holds; false after the timeout.
template<typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 15000)
{
    return QTest::qWaitFor(pred, timeoutMs);
}

}
