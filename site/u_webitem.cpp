/*
 * Creates items that share the collection's template lookup. It lists hyperlinks as "name=target"
 * lines, one for each item that has a URL or a home page to point at.
 */
#include "u_webitem.h"

#include "macrotext.h"
#include "u_webpage.h"
#include "xmltext.h"

namespace corvanta::site {

TWebItem *TWebItemCollection::Add(const QString &key)
{
    TWebItem *item = TObjectStringList::Add(key);
    item->OnFindTemplate = m_findTemplate;
    return item;
}

QStringList TWebItemCollection::GetHyperlinks() const
{
    QStringList lines;
    for (const TWebItem *item : *this) {
        const TWebData &data = item->Data;
        QString target = PageAttribute(data.Url);
        if (target.isEmpty() && data.HomePage)
            target = LinkRoot + PageAttribute(data.HomePage->FileName) + QStringLiteral("#item_") + QString::number(data.Id);
        if (!target.isEmpty())
            lines << EncodeNonAscii(data.Name) + u'=' + target;
    }
    return lines;
}

}
