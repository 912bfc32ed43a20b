/*
 * Declares the content kinds as data: for each one a name, caption, icon, the word used in
 * prompts, the data module's cache, the name field, a navigator hint and its pages with their
 * controls. TKindTab builds a tab from one of these entries and binds each control to its field.
 */
#include "db/corvantadm.h"
#include "kindtab.h"

namespace corvanta::app {

using db::TDataMod;
using C = ControlType;

// The vector is a function-local static, built on the first call and kept for the program's life,
// so references to its entries stay valid for every tab that holds one.
const std::vector<KindSpec> &ContentKinds()
{
    // Hints use '|' sections: TKindTab shows the first as a tooltip and, for the navigator, the
    // second as a status tip, so "Web Pages|Every web page…|3" gives the tooltip "Web Pages". The
    // output folder control has no field and is filled by the tab's idle pass rather than bound.
    // Relation pages list no controls, a RichText page reads its first control's field, and a Code
    // page labels its editors only when it has more than one, as the template's header, body and
    // footer do.
    static const std::vector<KindSpec> kinds{
        {"WebProjects", "Web Projects", "applications-internet", "project", &TDataMod::CdsProject, "PROJECT_NAME", "Web Projects",
         {{PageType::Form,
           "Properties",
           {{C::Line, "PROJECT_NAME", "Name", "Project name|The project files will be created in a folder with this name|0"},
            {C::OutputFolder, nullptr, "Output folder", ""},
            {C::Line, "REMOTE_ROOT", "Web site address", ""},
            {C::DateTime, "FTP_LAST_UPLOAD", "Last upload", ""},
            {C::Lines, "PROJECT_DESCRIPTION", "Description", ""}},
           ""}}},
        {"WebPages", "Web Pages", "text-html", "page", &TDataMod::CdsPage, "PAGE_NAME",
         "Web Pages|Every web page in this list will be converted to a HTML file|3",
         {{PageType::Form,
           "Properties",
           {{C::Line, "PAGE_NAME", "Page file name", ""},
            {C::Line, "PAGE_TITLE", "Title", ""},
            {C::Line, "PAGE_KEYWORDS", "Keywords", ""},
            {C::Line, "PAGE_ABSTRACT", "Description", "<meta name=\"description\" content=\"your page description\">"},
            {C::Code, "PAGE_HEADTAGS", "Additional", "Additional META Tags"}},
           "Page Code|HTML code for this web page.|3"},
          {PageType::Code, "Code", {{C::Code, "PAGE_BODY", "Code", ""}}, "Page Code|HTML code for this web page.|3"}}},
        {"WebCollections", "Web Collections", "package-x-generic", "collection", &TDataMod::CdsCollection,
         "COLLECTION_NAME", "Web Collections",
         {{PageType::Form,
           "Properties",
           {{C::Line, "COLLECTION_NAME", "Name", ""},
            {C::Line, "COLLECTION_ABSTRACT", "Description", ""},
            {C::Line, "COLLECTION_CODE", "Code", ""},
            {C::PageLookup, "FK_PAGE_ID", "Home page", "Collection home page"},
            {C::SortBy, "COLLECTION_SORTBY", "Sort by", "choose the sort field for this collection"},
            {C::SortDescending, "COLLECTION_SORTDESC", "Sort order", "sort collection items in descending order"}},
           ""},
          {PageType::CollectionItems, "Items", {}, ""},
          {PageType::CollectionTemplates, "Templates", {}, ""}}},
        {"WebItems", "Web Items", "x-office-document", "item", &TDataMod::CdsItem, "DATA_NAME", "Web Items",
         {{PageType::Form,
           "Properties",
           {{C::Line, "DATA_NAME", "Name", ""},
            {C::Line, "DATA_ABSTRACT", "Description", ""},
            {C::Line, "DATA_URL", "URL", ""},
            {C::File, "DATA_FILE", "File", ""},
            {C::DateTime, "DATA_DATETIME", "Release date", ""},
            {C::TextPreview, "DATA_TEXT", "Text", ""}},
           ""},
          {PageType::RichText, "Text", {{C::TextPreview, "DATA_TEXT", "Text", ""}}, ""},
          {PageType::ItemCollections, "Collections", {}, ""}}},
        {"WebTemplates", "Web Templates", "text-x-generic-template", "template", &TDataMod::CdsTemplate, "TEMPLATE_NAME",
         "Web Templates",
         {{PageType::Form,
           "Properties",
           {{C::Line, "TEMPLATE_NAME", "Name", ""}, {C::Line, "TEMPLATE_ABSTRACT", "Description", ""}},
           ""},
          {PageType::Code,
           "Code",
           {{C::Code, "TEMPLATE_HEADER", "Header", "Web Template header HTML"},
            {C::Code, "TEMPLATE_BODY", "Body", "Web Template body HTML"},
            {C::Code, "TEMPLATE_FOOTER", "Footer", "Web Template footer HTML"}},
           ""}}},
        {"WebSnippets", "Web Snippets", "text-x-script", "snippet", &TDataMod::CdsSnippet, "SNIPPET_NAME", "Web Snippets",
         {{PageType::Form,
           "Properties",
           {{C::Line, "SNIPPET_NAME", "Name", ""}, {C::Line, "SNIPPET_ABSTRACT", "Description", ""}},
           ""},
          {PageType::Code, "Code", {{C::Code, "SNIPPET_TEXT", "Code", ""}}, ""}}},
    };
    // DATA_TEXT appears twice for items, on Properties and on Text; when a field's widget is
    // looked up, a binder whose widget is not a TDbRichEdit wins over one that is.
    return kinds;
}

}
