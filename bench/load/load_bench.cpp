// Times loading the large project: the database is generated once into a temporary folder (or
// the file given with --database, generated there when missing), then Load runs repeatedly.

#include "db/corvantadm.h"
#include "largeproject/largeproject.h"
#include "site/corvantabuilder.h"
#include "site/u_factory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace corvanta;

// A benchmark for loading the large project. The temporary folder is declared first so that it is
// destroyed last: the opened database, when it lives inside that folder, is closed before the
// folder is removed.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    QString path = bench::CommandLineValue(argc, argv, "--database");
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("large.fdb"));
    // The database is opened once, outside the benchmark. The lambda captures dm by reference and
    // runs only inside RunSpecifiedBenchmarks, while large is still alive.
    const std::unique_ptr<db::TDataMod> large = bench::OpenLargeProject(path);
    db::TDataMod &dm = *large;
    // Each repetition is a single load: 9 repetitions of one iteration each, reported only as
    // aggregates.
    benchmark::RegisterBenchmark("Load/large_project", [&](benchmark::State &state) {
        for (auto _ : state) {
            site::TCorvantaBuilder builder;
            builder.SetDatabase(&dm.IBDBCorvanta);
            builder.SetTransaction(&dm.IBTransaction1);
            builder.SetProjectId(dm.CurrentProjectId());
            builder.CreateFactory();
            // Only Load falls between the two clock readings, so building the factory is not
            // timed. UseManualTime makes the library report the value passed to SetIterationTime.
            const auto start = std::chrono::steady_clock::now();
            builder.GetFactory()->Load();
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            auto &factory = *builder.GetWebFactory();
            // A load with errors, or with no items at all, would time an incomplete load, so the
            // run is marked as failed instead.
            if (!factory.LoadErrors().isEmpty() || factory.Items->Count() == 0)
                state.SkipWithError("the large project did not load completely");
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
