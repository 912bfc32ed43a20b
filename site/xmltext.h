#pragma once

#include <QString>
#include <QStringView>

namespace corvanta::site {

// Stands for the path from a generated file back to the site's root in the links the build
// generates; SiteText puts the page's own "../" prefix in its place. A control character, since
// every control character the user typed is gone by then.
inline constexpr QChar LinkRoot = QChar(0x1A);

// A value the user typed, for a page: a bare "&" (one that begins no character or entity
// reference) becomes "&amp;", a "<" that cannot begin a tag ("a < b", "<3") "&lt;", and the
// control characters XML forbids are dropped. Markup the user wrote stays.
QString PageValue(QStringView text);

// The same for an attribute value between double quotes: every "<" and '"' is escaped too.
QString PageAttribute(QStringView text);

// Text for between the tags of a feed: "<" and ">" escaped, "&" escaped unless it begins a
// numeric reference or one of XML's five entities, an HTML named entity as its numeric
// reference ("&nbsp;" as "&#160;"), and the forbidden control characters dropped.
QString FeedText(QStringView text);

// Markup for a feed: as FeedText, but a "<" that begins a tag, a comment or an instruction and
// every ">" stay.
QString FeedMarkup(QStringView html);

// Whether html is well-formed as the content of an element.
bool IsWellFormedFragment(const QString &html);

// A site file's text: every line end as CR LF (the last line too), the control characters XML
// forbids dropped, and LinkRoot as rootPath.
QString SiteText(QStringView text, QStringView rootPath);
// The same appended to out, without the line end after the last line.
void AppendSiteText(QString &out, QStringView text, QStringView rootPath);

// The way from a file at relativePath (inside the output folder) back to the folder: "../" for
// each folder on the way.
QString RootPath(QStringView relativePath);

}
