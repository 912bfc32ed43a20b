#include "u_websnippet.h"

#include "macrotext.h"

namespace corvanta::site {

// A pass that runs no snippet leaves the text as it was, and so would every later pass: four
// passes in a row give what stopping after a pass without change gives.
QList<TReplacement> TWebSnippetCollection::SnippetSteps(const Clock &clock) const
{
    constexpr int passes = 4;
    QList<TReplacement> steps;
    steps.reserve(passes * Count() + 2);
    for (int pass = 0; pass < passes; ++pass) {
        for (const TWebSnippet *snippet : *this)
            steps.append({u'%' + snippet->Name + u'%', snippet->Text, true});
    }
    steps.append({QStringLiteral("%TIMESTAMP%"), clock.localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm"))});
    steps.append({QStringLiteral("%TIMESTAMP_UTC%"), clock.utcNow().toString(QStringLiteral("yyyy-MM-dd'T'hh-mm-ss"))});
    return steps;
}

QString TWebSnippetCollection::ReplaceSnippets(const QString &text, const Clock &clock) const
{
    return ReplaceInOrder(text, SnippetSteps(clock)).Text;
}

}
