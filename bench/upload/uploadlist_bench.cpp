// The Upload tab's list filled from a scan of an output folder of 20,000 files (200 folders of
// 100): the scan on its worker thread, every row into the list's model, the view shown, until
// the scan has finished. "longest_stall_ms" is the longest time the event loop did not get to
// a 5 ms timer while it ran: how long the window could not answer the user.
#include "benchsite.h"
#include "app/uploadlist.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace corvanta;
using namespace corvanta::app;
using namespace corvanta::ftp;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir site;
    bench::WriteBenchSite(site.path());

    benchmark::RegisterBenchmark("ScanIntoUploadListView/20000_files", [&](benchmark::State &state) {
        qint64 longestStall = 0;
        for (auto _ : state) {
            TUploadListModel model;
            QTreeView view;
            view.setModel(&model);
            view.setUniformRowHeights(true);
            view.setRootIsDecorated(false);
            view.resize(800, 600);
            view.show();
            TUploadScanner scanner;
            QEventLoop loop;
            QObject::connect(&scanner, &TUploadScanner::FilesFound, &view,
                             [&](int tag, const QList<TUploadFile> &files) {
                                 if (tag == scanner.CurrentTag())
                                     model.Append(files);
                             });
            QObject::connect(&scanner, &TUploadScanner::Finished, &loop, &QEventLoop::quit);
            QElapsedTimer sinceTick;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longestStall = qMax(longestStall, sinceTick.restart());
            });
            tick.start(5);
            sinceTick.start();
            scanner.Start(site.path(), QDateTime(), Clock());
            loop.exec();
            view.viewport()->repaint();
            if (model.rowCount() != 20000)
                state.SkipWithError("the list missed files");
        }
        state.counters["longest_stall_ms"] = double(longestStall);
    })->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
