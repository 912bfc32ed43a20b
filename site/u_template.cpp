#include "u_template.h"

#include "macrotext.h"
#include "u_webitem.h"
#include "u_webpage.h"
#include "xmltext.h"

#include <algorithm>
#include <array>

namespace corvanta::site {

namespace {

// What the values of an item's macros are made from.
struct TItemContext
{
    const TWebData &Data;
    const TWebData *Home;
    const QString &Title;
    std::function<QString(const QString &)> Format;

    const TFileData &File() const { return Data.FileData; }
};

struct TItemMacro
{
    QString Placeholder;
    bool NeedsFile; // replaced only for an item with a file name; without one it stays as written
    QString (*Value)(const TItemContext &);
};

QString formatDate(const QDateTime &value, const QString &pattern)
{
    return isZeroDateTime(value) ? QString() : value.toString(pattern);
}

// In the order they are replaced.
const TItemMacro itemMacros[] = {
    {QStringLiteral("%ANCHOR%"), false, [](const TItemContext &c) { return QStringLiteral("<a name=\"item_%1\"></a>").arg(c.Data.Id); }},
    {QStringLiteral("%NAME%"), false, [](const TItemContext &c) { return c.Format(c.Data.Name); }},
    {QStringLiteral("%URL%"), false, [](const TItemContext &c) { return PageValue(c.Data.Url); }},
    {QStringLiteral("%LINK%"), false,
     [](const TItemContext &c) {
         return c.Data.Url.isEmpty() ? QString()
                                     : QStringLiteral("<a href=\"%1\" target=\"new\">%2</a>")
                                           .arg(PageAttribute(c.Data.Url), PageValue(c.Data.Name));
     }},
    {QStringLiteral("%ABSTRACT%"), false, [](const TItemContext &c) { return c.Format(c.Data.Abstract); }},
    {QStringLiteral("%DATE%"), false, [](const TItemContext &c) { return formatDate(c.Data.DateTime, QStringLiteral("yyyy-MM-dd")); }},
    {QStringLiteral("%TIMESTAMP%"), false,
     [](const TItemContext &c) { return formatDate(c.Data.DateTime, QStringLiteral("yyyy-MM-dd hh:mm")); }},
    {QStringLiteral("%TIME%"), false, [](const TItemContext &c) { return formatDate(c.Data.DateTime, QStringLiteral("hh:mm")); }},
    {QStringLiteral("%FILE_URL%"), true,
     [](const TItemContext &c) { return LinkRoot + QStringLiteral("download/") + PageAttribute(FileNamePart(c.File().FileName)); }},
    {QStringLiteral("%FILE_NAME%"), true, [](const TItemContext &c) { return PageValue(FileNamePart(c.File().FileName)); }},
    {QStringLiteral("%FILE_DATE%"), true, [](const TItemContext &c) { return c.File().FileDate.toString(QStringLiteral("yyyy-MM-dd")); }},
    {QStringLiteral("%FILE_TIMESTAMP%"), true,
     [](const TItemContext &c) { return c.File().FileDate.toString(QStringLiteral("yyyy-MM-dd hh:mm")); }},
    {QStringLiteral("%FILE_TIME%"), true, [](const TItemContext &c) { return c.File().FileDate.toString(QStringLiteral("hh:mm")); }},
    {QStringLiteral("%FILE_SIZE%"), true, [](const TItemContext &c) { return QString::number(c.File().SizeKB); }},
    {QStringLiteral("%TEXT%"), false, [](const TItemContext &c) { return c.Format(c.Data.Text); }},
    {QStringLiteral("%HOME%"), false,
     [](const TItemContext &c) {
         return c.Home && c.Home->HomePage ? LinkRoot + PageAttribute(c.Home->HomePage->FileName) + QStringLiteral("#item_")
                                                 + QString::number(c.Data.Id)
                                           : QString();
     }},
    {QStringLiteral("%LINKTITLE%"), false, [](const TItemContext &c) { return c.Format(c.Title); }},
};

// The index of the item macro that placeholder names, compared without regard to case; -1 for none.
int macroNamed(QStringView placeholder)
{
    for (qsizetype k = 0; k < qsizetype(std::size(itemMacros)); ++k) {
        if (placeholder.compare(itemMacros[k].Placeholder, Qt::CaseInsensitive) == 0)
            return int(k);
    }
    return -1;
}

// Whether text holds a character that no macro name holds, so that no macro can be made of it
// and the values beside it.
bool separatesMacros(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && !c.isLetter() && c != u'_';
    });
}

// The body as pieces of text and macros. A macro can only stand between two neighbouring "%"
// signs; values without "%" remove signs but add none. So when no two macros share a "%", and
// the text between a macro's "%" and the next "%" on either side separates macros, no value can
// join its neighbours into a macro, and filling each macro in gives what replacing the macros one
// after the other gives. None for a body laid out otherwise.
std::optional<QList<TWebTemplate::TBodyPiece>> splitBody(const QString &body)
{
    QList<qsizetype> percents;
    for (qsizetype p = body.indexOf(u'%'); p >= 0; p = body.indexOf(u'%', p + 1))
        percents.append(p);
    const QStringView text(body);
    auto between = [&](qsizetype i) { return text.mid(percents[i] + 1, percents[i + 1] - percents[i] - 1); };
    QList<int> macros; // for each two neighbouring "%", the macro they enclose or -1
    for (qsizetype i = 0; i + 1 < percents.size(); ++i)
        macros.append(macroNamed(text.mid(percents[i], percents[i + 1] + 1 - percents[i])));
    for (qsizetype i = 0; i < macros.size(); ++i) {
        const bool besideMacro = (i > 0 && macros[i - 1] >= 0) || (i + 1 < macros.size() && macros[i + 1] >= 0);
        if (besideMacro && (macros[i] >= 0 || !separatesMacros(between(i))))
            return std::nullopt;
    }
    QList<TWebTemplate::TBodyPiece> pieces;
    qsizetype done = 0;
    for (qsizetype i = 0; i < macros.size(); ++i) {
        if (macros[i] < 0)
            continue;
        pieces.append({body.mid(done, percents[i] - done)});
        pieces.append({body.mid(percents[i], percents[i + 1] + 1 - percents[i]), macros[i]});
        done = percents[i + 1] + 1;
    }
    pieces.append({body.mid(done)});
    return pieces;
}

// Appends the pieces with their macros filled in, each value made once; false when a value holds
// a "%", which may bring in or make up another macro.
bool fillIn(const QList<TWebTemplate::TBodyPiece> &pieces, const TItemContext &context, QString &out)
{
    std::array<std::optional<QString>, std::size(itemMacros)> values;
    for (const TWebTemplate::TBodyPiece &piece : pieces) {
        const bool filled = piece.Macro >= 0 && (!itemMacros[piece.Macro].NeedsFile || !context.File().FileName.isEmpty());
        if (!filled) {
            out += piece.Text;
            continue;
        }
        std::optional<QString> &value = values[piece.Macro];
        if (!value)
            value = itemMacros[piece.Macro].Value(context);
        if (value->contains(u'%'))
            return false;
        out += *value;
    }
    return true;
}

}

QString TWebTemplate::Format(const QString &text)
{
    return OnFormat ? OnFormat(this, text) : text;
}

// The macros are replaced as if one after the other on the growing text, so a macro that an
// earlier value brings in is expanded by a later step. A value is only made when its macro is
// met, since formatting a rich text is the expensive part. A plainly laid out body is filled in
// piece by piece; any other, or a value with a "%", takes the steps.
void TWebTemplate::ExpandItem(const TWebData &data, const TWebData *home, const QString &title)
{
    const TItemContext context{data, home, title, [this](const QString &text) { return Format(text); }};
    if (m_splitBody.isNull() || m_splitBody != Body) {
        m_pieces = splitBody(Body);
        m_splitBody = Body;
    }
    Output.clear();
    if (m_pieces && fillIn(*m_pieces, context, Output))
        return;
    const bool hasFile = !data.FileData.FileName.isEmpty();
    QList<TReplacement> steps;
    steps.reserve(std::size(itemMacros));
    for (const TItemMacro &macro : itemMacros) {
        if (hasFile || !macro.NeedsFile)
            steps.append({macro.Placeholder, {}, false, false, false, [&context, &macro] { return macro.Value(context); }});
    }
    Output = ReplaceInOrder(Body, steps).Text;
}

TWebTemplate *TWebTemplateCollection::FindByName(const QString &name) const
{
    for (TWebTemplate *t : *this) {
        if (t->Name == name)
            return t;
    }
    return nullptr;
}

QList<TReplacement> TWebTemplateCollection::LinkPlaceholderSteps() const
{
    QList<TReplacement> steps;
    for (const TWebTemplate *t : *this) {
        if (t->Name.startsWith(u'%'))
            steps.append({t->Name, QString()});
    }
    return steps;
}

QString TWebTemplateCollection::RemoveLinkPlaceholders(const QString &text) const
{
    return ReplaceInOrder(text, LinkPlaceholderSteps()).Text;
}

}
