// Times the edit caches on the large project: opening it into the caches, switching between it
// and a second project, and saving one edited item. The database is generated once into a
// temporary folder (or the file given with --database, generated there when missing); a
// second, smaller project is added when the file holds only one.

#include "db/corvantadm.h"
#include "largeproject/largeproject.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace corvanta;

namespace {

// Runs body once per iteration and reports its own time, without the set-up around it.
template <typename Body>
void timed(benchmark::State &state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    QString path = bench::CommandLineValue(argc, argv, "--database");
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("large.fdb"));
    const std::unique_ptr<db::TDataMod> large = bench::OpenLargeProject(path);
    db::TDataMod &dm = *large;
    const int largeId = dm.CurrentProjectId();
    if (dm.CdsProject.RecordCount() < 2)
        bench::GenerateLargeProject(dm, {1000, 2048, 5, 200, 20, 10, 200});
    dm.SelectFirstProject();
    int otherId = 0;
    for (int row = 0; row < dm.CdsProject.RecordCount() && otherId == 0; ++row) {
        const int id = dm.CdsProject.RowValue(row, 0).toInt();
        otherId = id == largeId ? 0 : id;
    }
    dm.SelectProject(largeId);

    benchmark::RegisterBenchmark("Open/large_project", [&](benchmark::State &state) {
        for (auto _ : state) {
            timed(state, [&] { dm.OpenProject(largeId); });
            if (dm.CdsItem.RecordCount() != 10000)
                state.SkipWithError("the large project did not open completely");
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("Switch/two_projects", [&](benchmark::State &state) {
        for (auto _ : state) {
            timed(state, [&] {
                dm.SelectProject(otherId);
                dm.OpenProject(otherId);
                dm.SelectProject(largeId);
                dm.OpenProject(largeId);
            });
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

    dm.OpenProject(largeId);
    int edit = 0;
    benchmark::RegisterBenchmark("Save/one_edited_item", [&](benchmark::State &state) {
        for (auto _ : state) {
            dm.CdsItem.SetCurrentRow(edit % dm.CdsItem.RecordCount());
            dm.CdsItem.SetFieldValue(QStringLiteral("DATA_ABSTRACT"), QStringLiteral("Edited %1 ✓").arg(++edit));
            timed(state, [&] {
                if (!dm.CdsItem.Post())
                    state.SkipWithError("the save was refused");
            });
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
