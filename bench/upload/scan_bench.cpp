// Scanning an output folder of 20,000 files (200 folders of 100) for the upload list: the scan
// alone, and the scan on its worker thread with every row delivered to an event loop.
#include "benchsite.h"
#include "ftp/siteupload.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

using namespace corvanta;
using namespace corvanta::ftp;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir site;
    // The site is written once, before either benchmark runs, and the temporary folder is removed
    // only when main returns.
    bench::WriteBenchSite(site.path());

    benchmark::RegisterBenchmark("Scan/20000_files", [&](benchmark::State &state) {
        for (auto _ : state) {
            qsizetype files = 0;
            // A null QDateTime is passed as the since time. The callback only counts each file it
            // receives and returns true every time.
            ScanOutputFolder(site.path(), QDateTime(), QTimeZone::systemTimeZone(), [&](const TUploadFile &) {
                ++files;
                return true;
            });
            // 20,000 is what WriteBenchSite writes: 200 folders of 100 files each. Any other count
            // fails the run instead of reporting a time for a partial scan.
            if (files != 20000)
                state.SkipWithError("the scan missed files");
        }
    })->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("ScanIntoUploadList/20000_files", [&](benchmark::State &state) {
        for (auto _ : state) {
            TUploadScanner scanner;
            QList<TUploadFile> rows;
            QEventLoop loop;
            // Both connections are made before Start. FilesFound may deliver the rows in several
            // lists, which the event loop hands over, and Finished quits the loop, so exec returns
            // only after the scan has ended.
            QObject::connect(&scanner, &TUploadScanner::FilesFound,
                             [&](int, const QList<TUploadFile> &files) { rows += files; });
            QObject::connect(&scanner, &TUploadScanner::Finished, &loop, &QEventLoop::quit);
            scanner.Start(site.path(), QDateTime(), Clock());
            loop.exec();
            if (rows.size() != 20000)
                state.SkipWithError("the scan missed files");
        }
    })->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
