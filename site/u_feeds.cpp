/*
 * Writes the text of a collection's Atom and RSS 0.9 feeds and turns feed text into bytes. Both
 * writers emit a header for the project and then one entry per item, in the collection's item
 * order. Each entry links to the item's anchor on the site's index page. Atom entries also share
 * one content element and one updated time. FeedBytes is applied separately to a written feed to
 * get the bytes of its file.
 */
#include "u_feeds.h"

#include "sitefile.h"
#include "common/charrefs.h"
#include "u_webcollection.h"
#include "xmltext.h"

#include <QDateTime>

namespace corvanta::site {

namespace {

// Every feed line ends with CR LF.
const QString crlf = QStringLiteral("\r\n");
const QString xmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
// The base of every entry's content must be an absolute address: the site's own when it has
// one, else a fixed one.
QString contentBase(const QString &remoteRoot)
{
    const bool absolute = remoteRoot.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || remoteRoot.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return absolute ? remoteRoot : QStringLiteral("https://corvanta.invalid/");
}

// An entry's content: XHTML when the rendered text is well-formed once its entities and stray
// "&" and "<" are mended, else the same text escaped as HTML, so the feed stays well-formed.
QString contentElement(const QString &remoteRoot, const QString &html)
{
    // The mended markup is used in both branches. In the html branch it is escaped, so that it
    // becomes character data the XML parser does not read as elements.
    const QString markup = FeedMarkup(html);
    // This shared tail closes the type attribute and adds xml:base, so the xhtml and html forms
    // differ only before it.
    const QString base = QStringLiteral("\" xml:base=\"") + contentBase(remoteRoot) + QStringLiteral("\">") + crlf;
    if (IsWellFormedFragment(markup))
        return QStringLiteral("<content type=\"xhtml") + base + QStringLiteral("<div xmlns=\"http://www.w3.org/1999/xhtml\">")
            + crlf + markup + QStringLiteral("</div>") + crlf + QStringLiteral("</content>") + crlf;
    return QStringLiteral("<content type=\"html") + base + markup.toHtmlEscaped() + QStringLiteral("</content>") + crlf;
}

// The wall-clock time with milliseconds and its offset from UTC ("Z" when there is none).
QString updateTime(const QDateTime &now)
{
    // The offset is in seconds. 19800 gives 330 minutes, which is "+05:30"; -3600 gives "-01:00";
    // 0 gives "Z". Any seconds beyond whole minutes are dropped by the division.
    const int offset = now.offsetFromUtc();
    QString zone = QStringLiteral("Z");
    if (offset != 0) {
        const int minutes = qAbs(offset) / 60;
        zone = (offset > 0 ? QStringLiteral("+") : QStringLiteral("-"))
            + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    // The time is formatted in its own zone, not converted to UTC, so the suffix matches the
    // digits.
    return now.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz")) + zone;
}

QString itemAddress(const QString &remoteRoot, int id)
{
    return remoteRoot + QStringLiteral("index.html#item_") + QString::number(id);
}

}

QByteArray FeedBytes(const QString &text)
{
    const QString lines = SiteText(text, {});
    QByteArray bytes;
    // At least one byte per character is needed; character references only make the array grow.
    bytes.reserve(lines.size());
    AppendCharacterReferences(bytes, lines, Markup::Keep);
    return bytes;
}

QString WriteAtomFeed(const TWebCollection &collection, const QString &remoteRoot, const QString &projectName,
                      const QString &atomContent, const QDateTime &now)
{
    // The updated time is computed once and used for the feed and every entry, so all of them
    // carry the same time.
    const QString updated = updateTime(now);
    // The same atomContent goes into every entry, so its element is built once, outside the loop.
    const QString content = contentElement(remoteRoot, atomContent);
    QString feed = xmlDeclaration + crlf + QStringLiteral("<feed xmlns=\"http://www.w3.org/2005/Atom\">") + crlf
        + QStringLiteral("<title>") + FeedText(projectName) + QStringLiteral("</title>") + crlf
        + QStringLiteral("<id>") + remoteRoot + QStringLiteral("</id>") + crlf
        + QStringLiteral("<updated>") + updated + QStringLiteral("</updated>") + crlf
        + QStringLiteral("<author>") + crlf + QStringLiteral(" <name>anonymous</name> ") + crlf
        + QStringLiteral("</author>") + crlf
        + QStringLiteral("<link rel=\"self\" href=\"NEWS-atom.xml\" />") + crlf;
    // An empty collection yields a feed with its header and no entries.
    for (const TWebItem *item : collection.Items) {
        const QString address = itemAddress(remoteRoot, item->Data.Id);
        feed += QStringLiteral("<entry>") + crlf
            + QStringLiteral("<title>") + FeedText(item->Data.Name) + QStringLiteral("</title>") + crlf
            + QStringLiteral("<id>") + address + QStringLiteral("</id>") + crlf
            + QStringLiteral("<updated>") + updated + QStringLiteral("</updated>") + crlf
            + QStringLiteral("<link href=\"") + address + QStringLiteral("\"/>") + crlf
            + QStringLiteral("<summary>") + FeedText(item->Data.Abstract) + QStringLiteral("</summary>") + crlf
            + content + QStringLiteral("</entry>") + crlf;
    }
    return feed + QStringLiteral("</feed>");
}

QString WriteRssFeed(const TWebCollection &collection, const QString &remoteRoot, const QString &projectName)
{
    // The channel is closed before the items, because RSS 0.9 places items beside the channel, not
    // inside it.
    QString feed = xmlDeclaration + crlf
        + QStringLiteral("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" ") + crlf
        + QStringLiteral("xmlns=\"http://my.netscape.com/rdf/simple/0.9/\">") + crlf
        + QStringLiteral("<channel>") + crlf
        + QStringLiteral("<title>") + FeedText(projectName) + QStringLiteral("</title>") + crlf
        + QStringLiteral("<link>") + remoteRoot + QStringLiteral("</link>") + crlf
        + QStringLiteral("<description></description>") + crlf + QStringLiteral("</channel>") + crlf;
    // RSS items carry only a title and a link; the abstract and the content appear only in the
    // Atom feed.
    for (const TWebItem *item : collection.Items) {
        feed += QStringLiteral("<item>") + crlf
            + QStringLiteral("<title>") + FeedText(item->Data.Name) + QStringLiteral("</title>") + crlf
            + QStringLiteral("<link>") + itemAddress(remoteRoot, item->Data.Id) + QStringLiteral("</link>") + crlf
            + QStringLiteral("</item>") + crlf;
    }
    return feed + QStringLiteral("</rdf:RDF>");
}

}
