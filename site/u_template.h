#pragma once

#include "macrotext.h"
#include "objectstringlist.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvanta::site {

class TWebData;
class TWebTemplate;

// Formats an item text (converts RTF) for a template.
using TFormatEvent = std::function<QString(TWebTemplate *sender, const QString &text)>;

// A collection template: a header, a body written once per item and a footer.
class TWebTemplate
{
public:
    QString Name;
    QString Header;
    QString Body;
    QString Footer;
    TFormatEvent OnFormat;
    QString Output; // the working text of the last expansion

    // Fills Output with Body, its item macros replaced for one item shown through the
    // collection `home` (none for no collection) under a link title.
    void ExpandItem(const TWebData &data, const TWebData *home, const QString &title);

    // A piece of the body as written: text, or an item macro (its index in the macro table).
    struct TBodyPiece
    {
        QString Text;
        int Macro = -1;
    };

private:
    QString Format(const QString &text);

    QString m_splitBody; // the body that m_pieces was made from
    std::optional<QList<TBodyPiece>> m_pieces;
};

// All templates of the project, keyed by the decimal text of their id.
class TWebTemplateCollection : public TObjectStringList<TWebTemplate>
{
public:
    // The first template with exactly this name (letter case counts), or none.
    TWebTemplate *FindByName(const QString &name) const;
    // Removes the names of the templates that begin with "%": the placeholders of link groups
    // that an item did not have.
    QList<TReplacement> LinkPlaceholderSteps() const;
    QString RemoveLinkPlaceholders(const QString &text) const;
};

}
