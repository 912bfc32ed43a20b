#include "u_webpage.h"

#include "sitefile.h"
#include "xmltext.h"

namespace corvanta::site {

void TWebPage::SavePage(const QString &outputFolder) const
{
    // The three parts go into the file text one after the other, without a joined copy first.
    const QLatin1String crlf("\r\n");
    const QString root = RootPath(FileName);
    QString text;
    text.reserve(Head.size() + Output.size() + Foot.size() + Output.size() / 32 + 6);
    AppendSiteText(text, Head, root);
    text += crlf;
    AppendSiteText(text, Output, root);
    text += crlf;
    AppendSiteText(text, Foot, root);
    if (!text.endsWith(crlf))
        text += crlf;
    WriteSiteFile(outputFolder + FileName, text.toUtf8());
}

TWebPage *TWebPageCollection::FindById(int id) const
{
    for (TWebPage *page : *this) {
        if (page->Id == id)
            return page;
    }
    return nullptr;
}

}
