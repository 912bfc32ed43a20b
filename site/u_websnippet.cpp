#include "u_websnippet.h"

#include "macrotext.h"

namespace corvanta::site {

QString TWebSnippetCollection::ReplaceSnippets(const QString &text, const Clock &clock) const
{
    QString result = text;
    qsizetype longest = 0;
    for (const TWebSnippet *snippet : *this)
        longest = qMax(longest, snippet->Name.size() + 2);
    TPlaceholderIndex index(result, longest);
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (TWebSnippet *snippet : *this) {
            const QString placeholder = u'%' + snippet->Name + u'%';
            if (!index.Contains(result, placeholder, Qt::CaseSensitive))
                continue;
            ReplaceText(result, placeholder, snippet->Text);
            index.Rebuild(result);
            changed = true;
        }
        if (!changed)
            break;
    }
    const QString stamp = QStringLiteral("%TIMESTAMP%");
    if (result.contains(stamp, Qt::CaseInsensitive))
        ReplaceText(result, stamp, clock.localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    const QString utcStamp = QStringLiteral("%TIMESTAMP_UTC%");
    if (result.contains(utcStamp, Qt::CaseInsensitive))
        ReplaceText(result, utcStamp, clock.utcNow().toString(QStringLiteral("yyyy-MM-dd'T'hh-mm-ss")));
    return result;
}

}
