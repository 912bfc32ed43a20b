/*
 * Groups items into collections and renders each one through a template: RenderCollection writes
 * the header, then each item expanded by the template with its link groups put in place, then the
 * footer, each followed by CR LF. RenderAll stores each styled collection's rendering in its
 * Output, and StyledSteps turns those outputs into replacement steps. RenderAll must therefore run
 * before StyledSteps or ReplaceStyled, or the steps carry empty or outdated text.
 */
#include "u_webcollection.h"

#include "macrotext.h"
#include "u_template.h"
#include "u_webitemlink.h"

namespace corvanta::site {

void TWebCollection::AddItem(TWebItem *item)
{
    // The collection's home page overwrites the item's own, so an item added to several
    // collections keeps the home page of the last one.
    item->Data.HomePage = Data.HomePage;
    Items.append(item);
    // Items keeps the order of addition, while the set serves Contains.
    m_members.insert(item);
}

TWebCollection *TWebCollections::Add()
{
    return m_items.Add(QString());
}

TWebCollection *TWebCollections::getItem(int id) const
{
    for (TWebCollection *c : m_items) {
        if (c->Data.Id == id)
            return c;
    }
    return nullptr;
}

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// An item through the template, with the rendered link groups of its link in this collection
// in place of their placeholders. Groups without a template leave the text alone.
QString renderItem(TWebCollection *collection, TWebTemplate *templ, TWebItem *item)
{
    // ExpandItem overwrites the template's shared Output, so the text is copied before the next
    // item is expanded.
    templ->ExpandItem(item->Data, &collection->Data, QString());
    TWebItemLink *link = collection->OnFindLink ? collection->OnFindLink(collection, item) : nullptr;
    if (!link)
        return templ->Output;
    QString text = templ->Output;
    for (TWebLinkGroup *group : link->Groups) {
        // RenderGroup is only called for a group that has a template and whose placeholder occurs
        // in the text, found without regard to case.
        const qsizetype at = group->Template ? IndexOfCaseBlind(text, group->Placeholder) : -1;
        if (at >= 0)
            ReplaceText(text, group->Placeholder, group->RenderGroup(), at);
    }
    return text;
}

}

QString TStyledCollections::RenderCollection(TWebCollection *collection, TWebTemplate *templ)
{
    QString result = templ->Header + lineBreak;
    for (TWebItem *item : std::as_const(collection->Items)) {
        result += renderItem(collection, templ, item);
        result += lineBreak;
    }
    return result + templ->Footer + lineBreak;
}

void TStyledCollections::RenderAll()
{
    for (TStyledCollection *styled : *this)
        styled->Output = RenderCollection(styled->Collection, styled->Template);
}

QList<TReplacement> TStyledCollections::StyledSteps() const
{
    QList<TReplacement> steps;
    steps.reserve(Count());
    for (const TStyledCollection *styled : *this)
        steps.append({u'%' + styled->Collection->Code + u'_' + styled->Template->Name + u'%', styled->Output});
    return steps;
}

QString TStyledCollections::ReplaceStyled(const QString &text) const
{
    return ReplaceInOrder(text, StyledSteps()).Text;
}

}
