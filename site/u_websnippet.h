#pragma once

#include "common/clock.h"
#include "macrotext.h"
#include "objectstringlist.h"

#include <QString>

namespace corvanta::site {

class IFactory;

// A named piece of text that replaces its macro everywhere.
class TWebSnippet
{
public:
    QString Name;
    QString Text;
};

// All snippets of the project, keyed by name. Knows the factory it belongs to; the factory
// outlives it (the snippet list is the first list it releases).
class TWebSnippetCollection : public TObjectStringList<TWebSnippet>
{
public:
    explicit TWebSnippetCollection(IFactory *factory) : Factory(factory) {}
    IFactory *const Factory;

    // Four passes that replace each snippet's placeholder (when it occurs exactly) by its text;
    // then the build-time stamps, now by clock.
    QList<TReplacement> SnippetSteps(const Clock &clock) const;
    QString ReplaceSnippets(const QString &text, const Clock &clock) const;
};

}
