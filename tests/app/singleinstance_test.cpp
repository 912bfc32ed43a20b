// Single instance: a real second start of the program hands the focus to the first and exits 0;
// a socket left behind by a killed instance is replaced.

#include "app/singleinstance.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <thread>

using namespace corvanta;
using namespace corvanta::test;

namespace {

const QString program = QStringLiteral(CORVANTA_PROGRAM);

using SingleInstance = GuiTest;

TEST_F(SingleInstance, ASecondStartActivatesTheFirstAndExitsWithZero)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    // This process plays the program's first start.
    app::SingleInstance first(program);
    ASSERT_FALSE(first.activateRunning());
    ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
    QObject::connect(&first, &app::SingleInstance::activationRequested, window.get(), &app::TMainForm::BringToFront);
    window->showMinimized();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isMinimized() && !window->isActiveWindow(); }));

    QSignalSpy activated(&first, &app::SingleInstance::activationRequested);
    QProcess second;
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !window->isMinimized() && window->isActiveWindow(); }));
}

TEST_F(SingleInstance, ASocketLeftByAKilledInstanceIsReplaced)
{
    const QString name = app::SingleInstance::ServerName(program);
    const QString path = QDir::temp().filePath(name);
    QFile::remove(path);
    // A process that listens and is killed leaves its socket file behind.
    QProcess killed;
    killed.start("python3", {"-c", "import socket,sys,time; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); "
                                   "s.listen(); print('ready', flush=True); time.sleep(60)",
                             path});
    ASSERT_TRUE(killed.waitForReadyRead(10000));
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(path));

    app::SingleInstance instance(program);
    EXPECT_FALSE(instance.activateRunning());
    EXPECT_TRUE(instance.listen()) << instance.errorString().toStdString();
    app::SingleInstance later(program);
    QSignalSpy activated(&instance, &app::SingleInstance::activationRequested);
    // The answer needs this process's event loop, so the later start asks from a thread.
    bool found = false;
    std::thread asking([&] { found = app::SingleInstance(program).activateRunning(); });
    EXPECT_TRUE(waitUntil([&] { return activated.size() == 1; }));
    asking.join();
    EXPECT_TRUE(found);
}

TEST(SingleInstanceName, OnePerExecutablePath)
{
    EXPECT_EQ(app::SingleInstance::ServerName(program), app::SingleInstance::ServerName(program));
    EXPECT_NE(app::SingleInstance::ServerName(program), app::SingleInstance::ServerName("/usr/bin/env"));
    EXPECT_TRUE(app::SingleInstance::ServerName(program).startsWith("corvanta-"));
}

}
