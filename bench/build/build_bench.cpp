// Times loading and building the large project into an empty output folder that holds the
// site's 100 images. With --hugo-site DIR it instead writes the same item texts as a Hugo site
// of Markdown pages (run-vs-hugo.sh builds both and compares).

#include "converter/vkmain.h"
#include "db/corvantadm.h"
#include "largeproject/largeproject.h"
#include "site/buildproject.h"
#include "site/corvantabuilder.h"
#include "site/u_factory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvanta;
using namespace corvanta::converter;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure too. The benchmark stops at once instead of building from
    // incomplete input.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeImages(const QString &folder)
{
    QDir().mkpath(folder);
    // 100 files, image0.png to image99.png, each 4096 bytes filled with the byte i: 409,600 bytes
    // in all.
    for (int i = 0; i < 100; ++i)
        writeFile(folder + QStringLiteral("/image%1.png").arg(i), QByteArray(4096, char(i)));
}

// The same items as Markdown pages: title, date and the text of the RTF.
void writeHugoSite(db::TDataMod &dm, const QString &root)
{
    QDir().mkpath(root + "/content/items");
    QDir().mkpath(root + "/layouts/_default");
    // Only pages and the list page are built, which keeps the Hugo output limited to the items.
    writeFile(root + "/config.toml", "baseURL = \"https://www.example.com/\"\ntitle = \"Large Project\"\n"
                                     "disableKinds = [\"taxonomy\", \"term\", \"RSS\", \"sitemap\"]\n");
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>{{ .Title }}</title></head>\n"
                            "<body><h1>{{ .Title }}</h1><p>{{ .Date.Format \"2006-01-02\" }}</p>\n{{ .Content }}</body></html>\n";
    writeFile(root + "/layouts/_default/single.html", page);
    writeFile(root + "/layouts/_default/list.html",
              "<!DOCTYPE html>\n<html><body><ul>{{ range .Pages }}<li>{{ .Title }}</li>{{ end }}</ul></body></html>\n");

    // The builder is prepared and its factory loaded from the data module, so the Markdown pages
    // hold the same items the project build uses.
    site::TCorvantaBuilder builder;
    site::PrepareBuilder(builder, dm);
    auto &factory = *builder.GetWebFactory();
    factory.Load();
    TKvVelkaroXHTML plain;
    // The item texts are converted to plain text rather than XHTML before they go into the pages.
    plain.ConvertToPlainText = true;
    for (const site::TWebItem *item : *factory.Items) {
        const QByteArray text = plain.Convert(item->Data.Text.toUtf8());
        // One page per item, named by its Id, with front matter holding the name as title and the
        // ISO date.
        writeFile(root + QStringLiteral("/content/items/item-%1.md").arg(item->Data.Id),
                  "---\ntitle: \"" + item->Data.Name.toUtf8() + "\"\ndate: "
                      + item->Data.DateTime.toString(Qt::ISODate).toUtf8() + "\n---\n\n" + text + "\n");
    }
}

}

int main(int argc, char **argv)
{
    // The temporary folder holds the generated database unless --database names a file, and it
    // lives until main returns.
    QTemporaryDir dir;
    QString path = bench::CommandLineValue(argc, argv, "--database");
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("large.fdb"));
    // Opens the large project, generating it first where needed, before any timing begins.
    const std::unique_ptr<db::TDataMod> large = bench::OpenLargeProject(path);
    db::TDataMod &dm = *large;

    const QString hugoSite = bench::CommandLineValue(argc, argv, "--hugo-site");
    // Hugo mode writes the site and returns without running any benchmark.
    if (!hugoSite.isEmpty()) {
        writeHugoSite(dm, hugoSite);
        return 0;
    }

    benchmark::RegisterBenchmark("LoadAndBuild/large_project", [&](benchmark::State &state) {
        for (auto _ : state) {
            // A new output folder per iteration, so each build starts empty apart from the images.
            // The images are written before the clock starts.
            QTemporaryDir out;
            writeImages(out.filePath(QStringLiteral("images")));
            const auto start = std::chrono::steady_clock::now();
            site::TBuildOptions options;
            options.OutputFolder = out.path();
            const site::TBuildReport report = site::BuildProject(dm, options);
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            // Files written by the build are reported as a counter beside the time.
            state.counters["files"] = report.FilesWritten;
            // The time is still recorded before the run is marked as failed when items did not
            // load.
            if (!report.LoadErrors.isEmpty())
                state.SkipWithError("the large project did not load completely");
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ReportAggregatesOnly(true);

    // Five runs unless the command line asks otherwise (a profile needs only one).
    std::vector<char *> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    // Placed right after the program name, so a repetitions flag from the real command line comes
    // later and is parsed after it.
    args.insert(args.begin() + 1, repetitions);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
