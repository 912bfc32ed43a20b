// Times the content tabs on the large project (10,000 items): switching the current project
// (the other tabs reopen), moving to the next record in the item grid, and one keystroke in the
// item grid's quick search. Offscreen; each step is timed until its events are worked off.

#include "benchhome.h"
#include "app/application.h"
#include "app/corvantamainfrm.h"
#include "app/dialogs.h"
#include "app/settings.h"
#include "app/tabregistry.h"
#include "db/corvantadm.h"
#include "db/sampleproject.h"
#include "largeproject/largeproject.h"

#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace corvanta;

namespace {

// Runs one step and then handles the events it posted, so queued work counts toward the time. The
// result is in seconds, as SetIterationTime expects.
template<typename Step>
double timed(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QWidget &page(app::TMainForm &window, const char *name)
{
    // Looks the page up by object name and makes it the current tab, so the page is visible when
    // its widgets are used.
    QWidget *found = window.tabControl().findChild<QWidget *>(QString::fromLatin1(name));
    window.tabControl().setCurrentWidget(found);
    return *found;
}

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    bench::UseTemporaryHome(home);
    app::Application application(argc, argv);
    QSettings().setValue(app::keys::ShowTipsOnStartup, false);

    std::unique_ptr<db::TDataMod> dm = bench::OpenLargeProject(home.filePath(QStringLiteral("large.fdb")));
    const int large = dm->CurrentProjectId();
    const int sample = db::CreateSampleProject(*dm); // a second project to switch to
    dm->OpenEditDataSet(dm->CdsProject, 0, false);
    // Makes the large project current again before the window opens, so every benchmark starts
    // from it.
    dm->SelectProject(large);
    app::QtDialogs dialogs;
    app::TMainForm window(*dm, dialogs, app::RegisteredTabs());
    window.show();
    // The window counts as shown once its tab control is visible.
    while (!window.tabControl().isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    benchmark::RegisterBenchmark("Tabs/project_switch", [&](benchmark::State &state) {
        auto &grid = *page(window, "WebProjects").findChild<QTableView *>(QStringLiteral("grid"));
        for (auto _ : state) {
            // Alternates between the two projects, so each iteration is a real switch.
            const int target = dm->CurrentProjectId() == large ? sample : large;
            state.SetIterationTime(timed([&] {
                grid.setCurrentIndex(grid.model()->index(dm->CdsProject.RowOfKey(target), 1));
                // The switch counts as done only once the item dataset has reopened on the target
                // project.
                while (dm->CdsItem.ProjectId() != target)
                    QCoreApplication::processEvents();
            }));
        }
        // Returns to the large project untimed, so the item benchmarks that follow run on 10,000
        // items.
        dm->SelectProject(large);
        while (dm->CdsItem.ProjectId() != large)
            QCoreApplication::processEvents();
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("Tabs/next_item", [&](benchmark::State &state) {
        QWidget &items = page(window, "WebItems");
        auto &next = *items.findChild<QToolButton *>(QStringLiteral("next"));
        auto &first = *items.findChild<QToolButton *>(QStringLiteral("first"));
        first.click();
        for (auto _ : state) {
            // At the last record the move back to the first is made outside the timing, so every
            // timed step is one record forward.
            if (!next.isEnabled())
                first.click();
            state.SetIterationTime(timed([&] { next.click(); }));
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("Tabs/search_keystroke", [&](benchmark::State &state) {
        auto &search = *page(window, "WebItems").findChild<QLineEdit *>(QStringLiteral("quickSearch"));
        // Seven characters. The 21 iterations type them three times, and the clearing between
        // passes is not timed.
        const QString keys = QStringLiteral("item 12");
        int i = 0;
        for (auto _ : state) {
            if (i == keys.size()) {
                search.clear();
                i = 0;
            }
            // Each iteration sets the text so far plus one character: "i", then "it", and so on.
            const QString text = search.text() + keys[i++];
            state.SetIterationTime(timed([&] { search.setText(text); }));
        }
        // Leaves the quick search empty, so the grid is no longer filtered afterwards.
        search.clear();
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21)->Repetitions(3)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
