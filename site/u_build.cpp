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

namespace corvanta::site {

using namespace corvanta::converter;

namespace {

QByteArrayList toBytes(const QStringList &lines)
{
    QByteArrayList result;
    result.reserve(lines.size());
    for (const QString &line : lines)
        result << line.toUtf8();
    return result;
}

}

QString TWebFactory::FormatText(TWebTemplate *, const QString &text)
{
    if (!text.startsWith(QLatin1String("{\\rtf")))
        return PageValue(EncodeNonAscii(text));
    const auto known = m_converted.constFind(text);
    if (known != m_converted.cend())
        return *known;
    TKvVelkaroXHTML *converter = Builder->GetConverter();
    if (!converter)
        throw Error(QStringLiteral("The build has no converter"));
    QStringList errors;
    converter->OnLog = [&errors](TVkBase *, TLogLevel level, const QByteArray &line) {
        if (level >= logError)
            errors << QString::fromUtf8(line);
    };
    const QString html = QString::fromUtf8(converter->Convert(text.toUtf8()));
    converter->OnLog = nullptr;
    for (const QString &error : std::as_const(errors))
        m_loadErrors << QStringLiteral("Item text \"%1\": %2").arg(text.left(40), error);
    m_converted.insert(text, html);
    return html;
}

void TWebFactory::Build()
{
    try {
        buildSteps();
    } catch (const std::exception &e) {
        Log.Error(QStringLiteral("Build failed ") + QString::fromUtf8(e.what()));
        throw;
    }
}

void TWebFactory::buildSteps()
{
    const QString outputFolder = Builder->GetOutputFolder();
    TKvVelkaroXHTML *converter = Builder->GetConverter();
    if (!converter)
        throw Error(QStringLiteral("The build has no converter"));
    checkPageNames();
    Log.Info(QStringLiteral("Add files"));
    Images->ScanFolder(outputFolder + QStringLiteral("images/"), Clock.zone);
    Log.Info(QStringLiteral("Get Hyperlinks"));
    converter->HyperlinkList = toBytes(Items->GetHyperlinks());
    reportProgress(11);
    listItemFiles();
    reportProgress(12);
    StyledCollections->RenderAll();
    writeFeeds(outputFolder);
    reportProgress(13);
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
        if (!QFileInfo(path).isFile())
            Log.Debug(QStringLiteral("The file %1 (for Web Item \"%2\") does not exist").arg(path, item->Data.Name));
        Files->Add(path, QStringLiteral("download/"));
    }
}

void TWebFactory::writeFeeds(const QString &outputFolder)
{
    for (const TStyledCollection *styled : *StyledCollections) {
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
        TVkOptionsHead &head = converter.OptionsHead();
        head.DocumentTitle = PageValue(page->Title).toUtf8();
        head.HeadTags = toBytes(SplitLines(page->HeadTags));
        head.MetaDescription = PageAttribute(page->Abstract).toUtf8();
        head.MetaKeywords = PageAttribute(page->Keywords).toUtf8();
        page->Head = QString::fromUtf8(converter.BuildHead());
        page->Foot = QString::fromUtf8(converter.BuildFoot());
        page->Output = StyledCollections->ReplaceStyled(page->Body);
        Log.Debug(QStringLiteral("Replace Snippets in ") + page->FileName);
        page->Output = Images->ReplaceImages(Snippets->ReplaceSnippets(page->Output, Clock), Log);
    }
}

void TWebFactory::savePages(const QString &outputFolder)
{
    for (TWebPage *page : *Pages) {
        checkCancelled();
        page->Output = Templates->RemoveLinkPlaceholders(page->Output);
        page->SavePage(outputFolder);
        page->FileName = outputFolder + page->FileName;
        Files->Add(page->FileName, QString());
        Log.Debug(page->FileName + QStringLiteral(" saved."));
    }
}

}
