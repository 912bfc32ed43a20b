// Times the desktop program's start-up to a shown main window with its content tabs, on the
// sample project and on the large project (generated into a temporary folder, or into
// --database FILE when it does not exist). Offscreen.
//   cold: a new process for each run, as when the user starts the program: the process, its
//         libraries, Qt, the database engine, the data module with the first project, the window
//         with the tabs the program registers, shown, after its first idle pass (the tab control
//         visible, the caption set); timed from the start of the process until it says so.
//   warm: the same from the data module on, inside one process that has done it before.

#include "benchhome.h"
#include "app/application.h"
#include "app/corvantamainfrm.h"
#include "app/dialogs.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/tabregistry.h"
#include "db/corvantadm.h"
#include "db/sampleproject.h"
#include "db/schema.h"
#include "largeproject/largeproject.h"

#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

using namespace corvanta;

namespace {

const char childOption[] = "--start-child";

// The window of the data module on databaseFile, shown and after its first idle pass.
std::unique_ptr<app::TMainForm> showWindow(db::TDataMod &dm, app::IDialogs &dialogs)
{
    auto window = std::make_unique<app::TMainForm>(dm, dialogs, app::RegisteredTabs());
    window->show();
    while (!window->tabControl().isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return window;
}

// The child of a cold run: starts as the program does and prints the caption once shown.
int startChild(int argc, char **argv, const QString &databaseFile)
{
    app::Application application(argc, argv);
    app::QtDialogs dialogs; // nothing may ask: the database exists and the tips are off
    std::unique_ptr<db::TDataMod> dm = app::OpenDataModule(dialogs, databaseFile);
    if (!dm)
        return 1;
    const std::unique_ptr<app::TMainForm> window = showWindow(*dm, dialogs);
    QTextStream(stdout) << window->windowTitle() << Qt::endl;
    return 0;
}

void coldStart(benchmark::State &state, const QString &databaseFile)
{
    for (auto _ : state) {
        QProcess child;
        const auto start = std::chrono::steady_clock::now();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childOption), databaseFile});
        if (!child.waitForReadyRead(60000)) {
            state.SkipWithError("the program did not show its window");
            break;
        }
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        if (child.readLine().trimmed() == "Corvanta")
            state.SkipWithError("the first idle pass did not open a project");
        child.waitForFinished();
    }
}

void warmStart(benchmark::State &state, const QString &databaseFile)
{
    app::QtDialogs dialogs; // nothing may ask: the tips are off
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            db::TDataMod dm(databaseFile);
            dm.Connect();
            dm.SelectFirstProject();
            const std::unique_ptr<app::TMainForm> window = showWindow(dm, dialogs);
            const auto shown = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
            if (window->windowTitle() == QLatin1String("Corvanta"))
                state.SkipWithError("the first idle pass did not open a project");
        }
    }
}

}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], childOption) == 0)
        db::ExitProcess(startChild(argc, argv, QString::fromLocal8Bit(argv[2])));

    QTemporaryDir home;
    bench::UseTemporaryHome(home);
    app::Application application(argc, argv);
    QSettings().setValue(app::keys::ShowTipsOnStartup, false);

    QString largePath = bench::CommandLineValue(argc, argv, "--database");
    if (largePath.isEmpty())
        largePath = home.filePath(QStringLiteral("large.fdb"));
    const QString samplePath = home.filePath(QStringLiteral("sample.fdb"));
    db::CreateDatabase(samplePath);
    {
        db::TDataMod dm(samplePath);
        dm.Connect();
        db::CreateSampleProject(dm);
    }
    bench::OpenLargeProject(largePath).reset(); // generated once, before the timing

    const struct
    {
        const char *name;
        void (*run)(benchmark::State &, const QString &);
        QString database;
    } cases[] = {
        {"StartUp/cold/sample_project", coldStart, samplePath},
        {"StartUp/cold/large_project", coldStart, largePath},
        {"StartUp/warm/sample_project", warmStart, samplePath},
        {"StartUp/warm/large_project", warmStart, largePath},
    };
    for (const auto &c : cases) {
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State &s) { c.run(s, c.database); })
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
