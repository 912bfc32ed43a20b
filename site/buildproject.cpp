/*
 * Runs one site build from a data module and a set of build options. BuildProject first checks the
 * project name and creates the output folder. It then configures the main converter and gives the
 * builder the folder, the progress callback and the database through PrepareBuilder, which creates
 * the factory. The factory then receives the cancel test, log, clock, thread count and a converter
 * maker, and it loads and builds. The report counts the files written into the folder before the
 * model's lists are released.
 */
#include "buildproject.h"

#include "common/error.h"
#include "converter/vkmain.h"
#include "corvantabuilder.h"
#include "db/corvantadm.h"
#include "u_factory.h"

#include <QDir>
#include <QThread>

namespace corvanta::site {

using namespace corvanta::converter;

namespace {

// The project's name becomes a folder name: it must not lead anywhere else.
void checkProjectName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        throw Error(QStringLiteral("The project name \"%1\" cannot be the name of its output folder; "
                                   "rename the project before building it.")
                        .arg(name));
}

}

void ConfigureConverter(TKvVelkaroXHTML &converter)
{
    converter.SetDocumentType(dtXHTML_10_Transitional);
    converter.ConvertHyperlinks = true;
    converter.HyperlinkOptions = {hoUseHyperlinkList};
    converter.OptionsHead().AddOuterHTML = false;
    converter.OptionsOptimize().IncludeDefaultFontStyle = true;
    converter.OptionsOptimize().DefaultFontName = "Arial,Helvetica,sans-serif";
    converter.OptionsOptimize().DefaultFontSize = 10;
    converter.OptionsHead().MetaOptions.exclude(moMetaGenerator);
    setStringListValue(converter.OptionsHead().MetaTags, "generator", "Corvanta 2.0");
    converter.OptionsHead().MetaAuthor.clear();
}

void PrepareBuilder(TCorvantaBuilder &builder, db::TDataMod &dm)
{
    builder.SetDatabase(&dm.IBDBCorvanta);
    builder.SetTransaction(&dm.IBTransaction1);
    builder.SetProjectId(dm.CurrentProjectId());
    builder.CreateFactory();
}

TBuildReport BuildProject(db::TDataMod &dm, const TBuildOptions &options)
{
    // This runs before mkpath, so a bad name stops the build before any folder exists.
    checkProjectName(dm.CurrentProjectName());
    if (!QDir().mkpath(options.OutputFolder))
        throw Error(QStringLiteral("Cannot create the output folder %1").arg(options.OutputFolder));

    // The clock is captured by value. Every converter made for the text threads gets the same
    // setup and date clock as the main one, independent of the options' lifetime.
    auto newConverter = [clock = options.Clock] {
        auto converter = std::make_unique<TKvVelkaroXHTML>();
        ConfigureConverter(*converter);
        converter->OptionsHead().DateClock = clock;
        return converter;
    };
    // The converter is declared before the builder, so it outlives it; the builder keeps only a
    // raw pointer to it.
    const std::unique_ptr<TKvVelkaroXHTML> converter = newConverter();
    TCorvantaBuilder builder;
    builder.SetConverter(converter.get());
    const TBuildLog log(options.Log);
    log.Info(QStringLiteral("Configure"));
    builder.SetOutputFolder(options.OutputFolder);
    builder.SetOnBuildProgress(options.OnProgress);
    // This must follow SetOnBuildProgress, because CreateFactory copies the callback into the new
    // factory.
    PrepareBuilder(builder, dm);
    TWebFactory &factory = *builder.GetWebFactory();
    factory.Cancelled = options.Cancelled;
    factory.Log = log;
    factory.Clock = options.Clock;
    // A value of 0 or less means one thread per core, capped at 8; for example, 16 cores give 8
    // and 4 cores give 4.
    factory.TextThreads = options.TextThreads > 0 ? options.TextThreads : qMin(QThread::idealThreadCount(), 8);
    factory.NewConverter = newConverter;
    log.Info(QStringLiteral("Load"));
    factory.Load();
    log.Info(QStringLiteral("Build"));
    factory.Build();

    TBuildReport report{builder.GetOutputFolder(), 0, factory.LoadErrors()};
    for (const TFileInfo *file : *factory.GetFiles())
        report.FilesWritten += file->RemoteFolder.isEmpty() ? 1 : 0;
    builder.ReleaseLists();
    return report;
}

}
