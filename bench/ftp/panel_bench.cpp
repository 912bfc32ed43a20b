// The FTP panel showing a remote folder of 10,000 entries (9,500 files of 19 types and 500
// folders) from a local pyftpdlib server: for each of RUNS refreshes (default 5), the time
// from the listing received (the worker's result) to the rows painted, the whole refresh from
// the F5 to the rows painted, and the longest the window's event loop went without turning
// (a 5 ms timer measures the gaps). Usage: ftp_panel_bench [runs]
#include "ftp/widgets/kvdriftway.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace corvanta::ftp;

namespace {

constexpr int kFiles = 9500;
constexpr int kFolders = 500;

// MLSD lines: the folders come first, then the files. For file 12 the line is size=1649,
// modify=20250415123200, name page-12.md.
QByteArray listing()
{
    static const char *types[] = {"html", "png", "jpg", "gif", "css", "js", "txt", "pdf", "zip", "xml",
                                  "svg", "json", "md", "rdf", "ico", "woff2", "mp3", "webp", "csv"};
    QByteArray out;
    for (int i = 0; i < kFolders; ++i)
        out += "type=dir;modify=20260102120000;unique=d" + QByteArray::number(i) + "; section-" + QByteArray::number(i)
            + "\r\n";
    for (int i = 0; i < kFiles; ++i)
        out += "type=file;size=" + QByteArray::number(137 * i + 5) + ";modify=20250" + QByteArray::number(1 + i % 9)
            + "15123" + QByteArray::number(i % 10) + "00; page-" + QByteArray::number(i) + '.' + types[i % std::size(types)]
            + "\r\n";
    return out;
}

void fail(const char *what)
{
    std::fprintf(stderr, "ftp_panel_bench: %s\n", what);
    std::exit(1);
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// Works on a copy. For an even count it returns the upper of the two middle values. It needs at
// least one value, which runs ≥ 1 guarantees.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char **argv)
{
    // Without a display server, the offscreen platform still lets widgets be created and painted.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric or zero argument gives 0 from atoi, which is raised to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("root/big")));
    QFile file(dir.filePath(QStringLiteral("listing.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(listing()) < 0)
        fail("cannot write the listing");
    file.close();

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(CORVANTA_SOURCE_DIR "/tests/ftp/pyftpd_server.py"), QStringLiteral("--root"),
                  dir.filePath(QStringLiteral("root")), QStringLiteral("--fake-listing"), QStringLiteral("/big"),
                  file.fileName()});
    // The server writes its port as its first line; up to 10 s is allowed for it to start.
    if (!server.waitForReadyRead(10000))
        fail("the server did not start");
    const quint16 port = quint16(server.readLine().trimmed().toUInt());

    QWidget window;
    window.resize(900, 700);
    auto *panel = new TKvDriftway(&window);
    panel->resize(900, 700);
    window.show();
    QTreeView *view = panel->List()->Details();

    QEventLoop loop;
    FtpConnectSettings settings;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = port;
    settings.Username = QStringLiteral("tester");
    settings.Password = QStringLiteral("secret");
    settings.RequireTls = false;
    // Connecting is asynchronous; the loop runs until ConnectFinished reports the outcome.
    QObject::connect(panel, &TKvDriftway::ConnectFinished, &loop, [&](bool ok) {
        if (!ok)
            fail("cannot connect");
        loop.quit();
    });
    panel->Connect(settings);
    loop.exec();

    // The worker's result, stamped on the worker's thread as it is sent.
    QElapsedTimer clock;
    clock.start();
    // Atomic because the direct connection writes it on the worker's thread while the GUI thread
    // reads it.
    std::atomic<qint64> receivedAt{0};
    QObject::connect(&panel->Worker(), &FtpWorker::Finished, &panel->Worker(),
                     [&](quint64, const FtpOutcome &) { receivedAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    qint64 shownAt = 0;
    QObject::connect(panel, &TKvDriftway::Changed, &loop, [&] {
        // A synchronous repaint makes shownAt include painting the rows, not just updating the
        // model.
        view->viewport()->repaint();
        shownAt = clock.nsecsElapsed();
        loop.quit();
    });
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // Each tick records the longest interval since the previous one, so a 5 ms timer that runs
    // late shows how long the loop was blocked.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    // The first listing is untimed; it fills the panel and lets the row count be checked.
    panel->ChangeDirectory(QStringLiteral("/big"));
    loop.exec();
    // The expected count is one row more than the listing's 10,000 entries.
    if (panel->List()->Model()->rowCount() != kFiles + kFolders + 1)
        fail("the folder does not show its 10,000 entries");

    QList<double> shown;
    QList<double> whole;
    QList<double> gaps;
    std::printf("run  received-to-shown  F5-to-shown  longest-event-loop-gap   (ms)\n");
    for (int run = 1; run <= runs; ++run) {
        // Measuring gaps from just before the refresh counts a stall that begins immediately.
        lastTick = clock.nsecsElapsed();
        longestGap = 0;
        ticker.start();
        const qint64 start = clock.nsecsElapsed();
        panel->Refresh();
        loop.exec();
        ticker.stop();
        shown << ms(shownAt - receivedAt);
        whole << ms(shownAt - start);
        // Also counts the stretch from the last tick until the rows were shown, which no tick has
        // measured yet.
        gaps << ms(std::max(longestGap, shownAt - lastTick));
        std::printf("%3d  %17.1f  %11.1f  %22.1f\n", run, shown.last(), whole.last(), gaps.last());
    }
    std::printf("median %14.1f  %11.1f  %22.1f\n", median(shown), median(whole), median(gaps));
    // The server is a separate process and would otherwise outlive the benchmark.
    server.kill();
    server.waitForFinished();
    return 0;
}
