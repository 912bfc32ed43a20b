#include "u_websnippet.h"

#include "macrotext.h"

namespace corvanta::site {

QString TWebSnippetCollection::ReplaceSnippets(const QString &text, const Clock &clock) const
{
    QList<TReplacement> snippets;
    snippets.reserve(Count());
    for (const TWebSnippet *snippet : *this)
        snippets.append({u'%' + snippet->Name + u'%', snippet->Text, true});
    QString result = text;
    for (int pass = 0; pass < 4; ++pass) {
        TReplaced replaced = ReplaceInOrder(result, snippets);
        result = std::move(replaced.Text);
        if (!replaced.Ran.contains(true))
            break;
    }
    const QList<TReplacement> stamps = {
        {QStringLiteral("%TIMESTAMP%"), clock.localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm"))},
        {QStringLiteral("%TIMESTAMP_UTC%"), clock.utcNow().toString(QStringLiteral("yyyy-MM-dd'T'hh-mm-ss"))},
    };
    return ReplaceInOrder(result, stamps).Text;
}

}
