// Timing of the rich text editor: loading a large item text, and switching between two items.
//   richtext_bench FILE   FILE: an RTF document (run_bench.sh makes big.rtf's body repeated to 2 MB)
// Each figure is the median of several runs of LoadText followed by painting the editor, the
// work the window does before the user sees the text.
#include "app/richtext/kvjcldbriched.h"
#include "largeproject/largeproject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvanta;

namespace {

struct Timing
{
    double median = 0;
    double max = 0;
    double loadMedian = 0; // LoadText alone
};

// Milliseconds of loading the text and painting the editor, over `runs` runs.
Timing time(app::TKvJclDbRichEdit &panel, const std::vector<QString> &texts, int runs)
{
    std::vector<double> ms, loadMs;
    QElapsedTimer timer;
    for (int r = 0; r < runs; ++r) {
        const QString &text = texts[size_t(r) % texts.size()];
        timer.start();
        panel.RichEdit()->LoadText(text);
        loadMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        panel.grab(); // paints the editor as the screen would show it
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(loadMs.begin(), loadMs.end());
    return {ms[ms.size() / 2], ms.back(), loadMs[loadMs.size() / 2]};
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: richtext_bench FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString big = QString::fromUtf8(file.readAll());

    app::TKvJclDbRichEdit panel;
    panel.resize(800, 600);
    panel.show();
    const Timing load = time(panel, {big}, 5);
    std::printf("load %.2f MB: median %.1f ms (LoadText %.1f ms, the rest painting), max %.1f ms "
                "(goal: under 200 ms)\n",
                double(big.size()) / (1024 * 1024), load.median, load.loadMedian, load.max);

    const std::vector<QString> items{bench::GeneratedRtf(1, 2048), bench::GeneratedRtf(2, 2048)};
    const Timing switching = time(panel, items, 200);
    std::printf("switch between two items of %lld and %lld bytes: median %.2f ms (LoadText %.2f ms), "
                "max %.2f ms (goal: under 16 ms)\n",
                qlonglong(items[0].size()), qlonglong(items[1].size()), switching.median, switching.loadMedian,
                switching.max);
    return 0;
}
