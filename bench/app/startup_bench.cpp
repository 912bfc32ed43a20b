// Times the desktop program's start-up to a shown main window: the data module connects, the
// first project becomes current, the window is made, shown and has run its first idle pass
// (the tab control visible, the caption set). Offscreen; on the sample project and on the large
// project (generated into a temporary folder, or into --database FILE when it does not exist).

#include "app/application.h"
#include "app/corvantamainfrm.h"
#include "app/dialogs.h"
#include "app/settings.h"
#include "app/tabregistry.h"
#include "db/corvantadm.h"
#include "db/sampleproject.h"
#include "db/schema.h"
#include "largeproject/largeproject.h"

#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

using namespace corvanta;

namespace {

void startUp(benchmark::State &state, const QString &databaseFile)
{
    app::QtDialogs dialogs; // nothing may ask: the tips are off
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            db::TDataMod dm(databaseFile);
            dm.Connect();
            dm.SelectFirstProject();
            app::TMainForm window(dm, dialogs, app::RegisteredTabs());
            window.show();
            while (!window.tabControl().isVisible())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto shown = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
            if (window.windowTitle() == QLatin1String("Corvanta"))
                state.SkipWithError("the first idle pass did not open a project");
        }
    }
}

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Application application(argc, argv);
    QSettings().setValue(app::keys::ShowTipsOnStartup, false);

    QString largePath = home.filePath(QStringLiteral("large.fdb"));
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--database") == 0)
            largePath = QString::fromLocal8Bit(argv[i + 1]);
    }
    const QString samplePath = home.filePath(QStringLiteral("sample.fdb"));
    db::CreateDatabase(samplePath);
    {
        db::TDataMod dm(samplePath);
        dm.Connect();
        db::CreateSampleProject(dm);
    }
    bench::OpenLargeProject(largePath).reset(); // generated once, before the timing

    benchmark::RegisterBenchmark("StartUp/sample_project", [&](benchmark::State &s) { startUp(s, samplePath); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("StartUp/large_project", [&](benchmark::State &s) { startUp(s, largePath); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
