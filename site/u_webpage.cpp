#include "u_webpage.h"

#include "sitefile.h"
#include "xmltext.h"

namespace corvanta::site {

void TWebPage::SavePage(const QString &outputFolder) const
{
    const QString crlf = QStringLiteral("\r\n");
    WriteSiteFile(outputFolder + FileName, SiteText(Head + crlf + Output + crlf + Foot, RootPath(FileName)).toUtf8());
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
