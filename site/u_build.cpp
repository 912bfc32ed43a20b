// The build: writes the loaded project into the output folder as pages and news feeds.

#include "u_factory.h"

#include "buildlog.h"
#include "converter/vkmain.h"
#include "macrotext.h"
#include "sitefile.h"
#include "u_feeds.h"
#include "xmltext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta::site {

using namespace corvanta::converter;

namespace {

// Converts each line to UTF-8, keeping order and count, for the converter's byte-list options.
QByteArrayList toBytes(const QStringList &lines)
{
    QByteArrayList result;
    result.reserve(lines.size());
    for (const QString &line : lines)
        result << line.toUtf8();
    return result;
}

}

namespace {

// Holds one text's HTML together with the error lines the converter logged while converting it.
struct TConversion
{
    QString Html;
    QStringList Errors;
};

TConversion convertRichText(TKvVelkaroXHTML &converter, const QString &text)
{
    TConversion result;
    // The handler refers to this local result, so it is cleared again before returning; only
    // logError and above are kept.
    converter.OnLog = [&result](TVkBase *, TLogLevel level, const QByteArray &line) {
        if (level >= logError)
            result.Errors << QString::fromUtf8(line);
    };
    result.Html = QString::fromUtf8(converter.Convert(text.toUtf8()));
    converter.OnLog = nullptr;
    return result;
}

bool isRichText(const QString &text)
{
    // Only the RTF header prefix is tested, with exact case; any other text counts as plain.
    return text.startsWith(QLatin1String("{\\rtf"));
}

}

QString TWebFactory::FormatText(TWebTemplate *, const QString &text)
{
    // Plain text is encoded for the page and is neither converted nor cached.
    if (!isRichText(text))
        return PageValue(EncodeNonAscii(text));
    // Conversions are cached by full text, so a text shown by many items is converted once, either
    // here or earlier by convertShownTexts.
    auto known = m_converted.find(text);
    if (known == m_converted.end()) {
        TKvVelkaroXHTML *converter = Builder->GetConverter();
        if (!converter)
            throw Error(QStringLiteral("The build has no converter"));
        TConversion conversion = convertRichText(*converter, text);
        known = m_converted.insert(text, {std::move(conversion.Html), std::move(conversion.Errors)});
    }
    // A text's errors are reported once per factory however often it is shown, quoting its first
    // 40 characters.
    if (!known->Shown) {
        known->Shown = true;
        for (const QString &error : std::as_const(known->Errors))
            m_loadErrors << QStringLiteral("Item text \"%1\": %2").arg(text.left(40), error);
    }
    return known->Html;
}

// The rich texts that templates with %TEXT% show for their collections, each once.
QStringList TWebFactory::shownRichTexts() const
{
    QStringList texts;
    QSet<QString> listed;
    for (const TStyledCollection *styled : *StyledCollections) {
        // Only templates whose body holds %TEXT%, in any letter case, show item texts.
        if (IndexOfCaseBlind(styled->Template->Body, u"%TEXT%") < 0)
            continue;
        for (const TWebItem *item : std::as_const(styled->Collection->Items)) {
            const QString &text = item->Data.Text;
            // Texts already cached and duplicates are skipped, so each listed text is converted
            // once.
            if (isRichText(text) && !m_converted.contains(text) && !listed.contains(text)) {
                listed.insert(text);
                texts << text;
            }
        }
    }
    return texts;
}

// The texts are independent: each thread, this one too, takes the next text not yet taken and
// converts it with its own converter.
void TWebFactory::convertShownTexts(const QByteArrayList &hyperlinks)
{
    // With fewer than two threads or no converter maker, texts are converted lazily in FormatText
    // on the main converter.
    if (TextThreads < 2 || !NewConverter)
        return;
    const QStringList texts = shownRichTexts();
    QList<TConversion> results(texts.size());
    std::atomic<qsizetype> next = 0;
    std::mutex failed;
    std::exception_ptr failure;
    auto work = [&] {
        try {
            const std::unique_ptr<TKvVelkaroXHTML> converter = NewConverter();
            converter->HyperlinkList = hyperlinks;
            // Each thread takes the next index atomically and writes only its own results slot, so
            // results needs no lock.
            for (qsizetype i = next++; i < texts.size(); i = next++)
                results[i] = convertRichText(*converter, texts[i]);
        } catch (...) {
            const std::lock_guard lock(failed);
            // Only the first failure is kept. Moving next to the end makes the other threads stop
            // after their current text.
            failure = failure ? failure : std::current_exception();
            next = texts.size();
        }
    };
    {
        // The jthreads join at the end of this block, so every conversion is finished before
        // failure and results are read.
        std::vector<std::jthread> pool;
        // This starts one thread fewer than needed because the calling thread works too; for
        // example, TextThreads 8 with 3 texts starts 2 threads.
        for (int t = 1; t < qMin(qsizetype(TextThreads), texts.size()); ++t)
            pool.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Results enter the cache only on this thread, after all workers are done.
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_converted.insert(texts[i], {std::move(results[i].Html), std::move(results[i].Errors)});
}

void TWebFactory::Build()
{
    try {
        buildSteps();
    } catch (const std::exception &e) {
        // The failure is logged and rethrown unchanged; exceptions not derived from std::exception
        // pass unlogged.
        Log.Error(QStringLiteral("Build failed ") + QString::fromUtf8(e.what()));
        throw;
    }
}

void TWebFactory::buildSteps()
{
    // The folder ends in "/", so the paths below are built by plain concatenation.
    const QString outputFolder = Builder->GetOutputFolder();
    TKvVelkaroXHTML *converter = Builder->GetConverter();
    if (!converter)
        throw Error(QStringLiteral("The build has no converter"));
    checkPageNames();
    Log.Info(QStringLiteral("Add files"));
    Images->ScanFolder(outputFolder + QStringLiteral("images/"), Clock.zone);
    Log.Info(QStringLiteral("Get Hyperlinks"));
    // The list is set before the texts are converted so that every thread's converter gets the
    // same list.
    converter->HyperlinkList = toBytes(Items->GetHyperlinks());
    convertShownTexts(converter->HyperlinkList);
    reportProgress(11);
    listItemFiles();
    reportProgress(12);
    StyledCollections->RenderAll();
    writeFeeds(outputFolder);
    reportProgress(13);
    // Pages are rendered in memory and written afterwards, so a cancel during rendering writes no
    // page, although the feeds are already on disk.
    renderPages(*converter);
    reportProgress(14);
    savePages(outputFolder);
    Log.Info(QStringLiteral("Build complete"));
}

// Every page must land inside the output folder; this is checked before anything is written.
void TWebFactory::checkPageNames() const
{
    for (const TWebPage *page : *Pages) {
        const QString name = page->FileName;
        // Absolute names and any ".." segment are rejected; for example, "a/../b.html" fails even
        // though it stays inside.
        if (QDir::isAbsolutePath(name) || name.split(u'/').contains(QStringLiteral("..")))
            throw Error(QStringLiteral("The page file name \"%1\" points outside the output folder").arg(name));
    }
}

void TWebFactory::reportProgress(int step)
{
    Log.Info(QStringLiteral("Progress ") + QString::number(step));
    if (OnBuildProgress)
        OnBuildProgress(this, step);
}

void TWebFactory::checkCancelled() const
{
    // A cancel leaves the files already written in place.
    if (Cancelled && Cancelled())
        throw EBuildCancelled();
}

void TWebFactory::listItemFiles()
{
    for (const TWebItem *item : *Items) {
        const QString path = Trimmed(item->Data.FileData.FileName);
        if (path.isEmpty())
            continue;
        Log.Debug(path);
        // A missing file is only logged at debug level and is still listed for download.
        if (!QFileInfo(path).isFile())
            Log.Debug(QStringLiteral("The file %1 (for Web Item \"%2\") does not exist").arg(path, item->Data.Name));
        Files->Add(path, QStringLiteral("download/"));
    }
}

void TWebFactory::writeFeeds(const QString &outputFolder)
{
    for (const TStyledCollection *styled : *StyledCollections) {
        // Only the NEWS collection rendered with the ATOM template gives an Atom feed. Its content
        // gets snippets and images replaced, and image links prefixed with RemoteRoot.
        if (styled->Template->Name != QLatin1String("ATOM") || styled->Collection->Code != QLatin1String("NEWS"))
            continue;
        QString content = TStyledCollections::RenderCollection(styled->Collection, styled->Template);
        content = SiteText(Images->ReplaceImages(Snippets->ReplaceSnippets(SiteText(content, {}), Clock), Log), {});
        content.replace(QStringLiteral("<img src=\"images/"), QStringLiteral("<img src=\"") + RemoteRoot + QStringLiteral("images/"));
        const QString feed = WriteAtomFeed(*styled->Collection, RemoteRoot, ProjectName, content, Clock.localNow());
        checkCancelled();
        const QString path = outputFolder + styled->Collection->Code + QStringLiteral("-atom.xml");
        WriteSiteFile(path, FeedBytes(feed));
        Files->Add(path, QString());
    }
    // Every collection coded NEWS also gets an RSS file, whatever its templates.
    for (const TWebCollection *collection : *Collections) {
        if (collection->Code != QLatin1String("NEWS"))
            continue;
        checkCancelled();
        const QString path = outputFolder + collection->Code + QStringLiteral(".rdf.xml");
        WriteSiteFile(path, FeedBytes(WriteRssFeed(*collection, RemoteRoot, ProjectName)));
        Files->Add(path, QString());
    }
}

void TWebFactory::renderPages(TKvVelkaroXHTML &converter)
{
    for (TWebPage *page : *Pages) {
        checkCancelled();
        // The single converter's head options are overwritten for each page before its head and
        // foot are built.
        TVkOptionsHead &head = converter.OptionsHead();
        head.DocumentTitle = PageValue(page->Title).toUtf8();
        head.HeadTags = toBytes(SplitLines(page->HeadTags));
        head.MetaDescription = PageAttribute(page->Abstract).toUtf8();
        head.MetaKeywords = PageAttribute(page->Keywords).toUtf8();
        page->Head = QString::fromUtf8(converter.BuildHead());
        page->Foot = QString::fromUtf8(converter.BuildFoot());
        Log.Debug(QStringLiteral("Replace Snippets in ") + page->FileName);
        page->Output = ReplacePagePasses(page->Body);
    }
}

// The passes as the steps of two runs, which give what the passes one after the other give, so
// that a page is scanned and copied twice instead of once for each pass.
QString TWebFactory::ReplacePagePasses(const QString &body) const
{
    QList<TReplacement> steps = StyledCollections->StyledSteps() + Snippets->SnippetSteps(Clock);
    // Image steps come last, so their Ran flags start at this index.
    const qsizetype imagesFrom = steps.size();
    const QList<TReplacement> images = Images->ExactSteps();
    steps += images;
    const TReplaced named = ReplaceInOrder(body, steps);
    // The case-blind image steps depend on which exact image steps ran in the first run. Link
    // placeholders follow, and placeholders left behind are reported to the log.
    const QList<TReplacement> rest = TImageCollection::CaseBlindSteps(images, named.Ran.mid(imagesFrom))
        + Templates->LinkPlaceholderSteps();
    return ReplaceInOrder(named.Text, rest, TImageCollection::LeftEvent(Log)).Text;
}

void TWebFactory::savePages(const QString &outputFolder)
{
    for (TWebPage *page : *Pages) {
        checkCancelled();
        page->SavePage(outputFolder);
        // After saving, the name becomes the full path, which is what the manifest and the log
        // record.
        page->FileName = outputFolder + page->FileName;
        Files->Add(page->FileName, QString());
        Log.Debug(page->FileName + QStringLiteral(" saved."));
    }
}

}
