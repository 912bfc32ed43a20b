/*
 * Describes each editable table as plain data for the edit cache: a cache name, the table, its key
 * and name fields, the statement that lists rows, then insert, update, delete and a one-row
 * select, then the fields with two flags each, then the values a new record starts with. The cache
 * binds each statement's parameters by field name. Update and delete find the row through :OLD_
 * plus the key, so the key is itself among the columns an update sets. ProjectKind lists every
 * project unfiltered, while the other five select by :PROJECT_ID, which TDataMod::OpenProject
 * supplies.
 */
#include "cachekinds.h"

namespace corvanta::db {

// The caches hold the listed fields only: columns not listed (FK_COLLECTION_DEFAULT, the FTP_
// columns, FK_TAG_ID) are left out of insert (null) and update (the stored value stays).
const TCacheKind ProjectKind{
    "CdsProject", "CMS_PROJECT", "PROJECT_ID", "PROJECT_NAME",
    "select * from CMS_PROJECT order by PROJECT_NAME",
    "insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT, FTP_LAST_UPLOAD, "
     "FK_PAGE_ID, PROJECT_DESCRIPTION, LOCAL_DOWNLOAD_FOLDER, LOCAL_OUTPUT_FOLDER) values "
     "(:PROJECT_ID, :PROJECT_NAME, :REMOTE_ROOT, :FTP_LAST_UPLOAD, :FK_PAGE_ID, "
     ":PROJECT_DESCRIPTION, :LOCAL_DOWNLOAD_FOLDER, :LOCAL_OUTPUT_FOLDER)",
    "update CMS_PROJECT set PROJECT_ID = :PROJECT_ID, PROJECT_NAME = :PROJECT_NAME, "
     "REMOTE_ROOT = :REMOTE_ROOT, FTP_LAST_UPLOAD = :FTP_LAST_UPLOAD, FK_PAGE_ID = "
     ":FK_PAGE_ID, PROJECT_DESCRIPTION = :PROJECT_DESCRIPTION, LOCAL_DOWNLOAD_FOLDER = "
     ":LOCAL_DOWNLOAD_FOLDER, LOCAL_OUTPUT_FOLDER = :LOCAL_OUTPUT_FOLDER where PROJECT_ID = "
     ":OLD_PROJECT_ID",
    "delete from CMS_PROJECT where PROJECT_ID = :OLD_PROJECT_ID",
    "select * from CMS_PROJECT where PROJECT_ID = :PROJECT_ID",
    {{"PROJECT_ID", true, false},
     {"PROJECT_NAME", false, false},
     {"REMOTE_ROOT", false, true},
     {"FTP_LAST_UPLOAD", false, false},
     {"FK_PAGE_ID", false, false},
     {"PROJECT_DESCRIPTION", false, true},
     {"LOCAL_DOWNLOAD_FOLDER", false, false},
     {"LOCAL_OUTPUT_FOLDER", false, false}},
    {},
};

// Pages hang off a project through FK_PROJECT_ID, which TDataMod::InitNewRecord fills from the
// current project. As in every per-project kind, the key, FK_PROJECT_ID and the name carry true as
// their first flag. In ProjectKind only PROJECT_ID does, and TDataMod's save check adds
// PROJECT_NAME by hand. After a page is deleted, TDataMod sets FK_PAGE_ID to null in the cached
// projects and collections that held its id.
const TCacheKind PageKind{
    "CdsPage", "CMS_PAGE", "PAGE_ID", "PAGE_NAME",
    "select * from CMS_PAGE where FK_PROJECT_ID = :PROJECT_ID order by PAGE_NAME",
    "insert into CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_ABSTRACT, "
     "PAGE_KEYWORDS, PAGE_BODY, PAGE_TEXT, LAST_UPDATED, PAGE_HEADTAGS) values (:PAGE_ID, "
     ":FK_PROJECT_ID, :PAGE_NAME, :PAGE_TITLE, :PAGE_ABSTRACT, :PAGE_KEYWORDS, :PAGE_BODY, "
     ":PAGE_TEXT, :LAST_UPDATED, :PAGE_HEADTAGS)",
    "update CMS_PAGE set PAGE_ID = :PAGE_ID, FK_PROJECT_ID = :FK_PROJECT_ID, PAGE_NAME = "
     ":PAGE_NAME, PAGE_TITLE = :PAGE_TITLE, PAGE_ABSTRACT = :PAGE_ABSTRACT, PAGE_KEYWORDS = "
     ":PAGE_KEYWORDS, PAGE_BODY = :PAGE_BODY, PAGE_TEXT = :PAGE_TEXT, LAST_UPDATED = "
     ":LAST_UPDATED, PAGE_HEADTAGS = :PAGE_HEADTAGS where PAGE_ID = :OLD_PAGE_ID",
    "delete from CMS_PAGE where PAGE_ID = :OLD_PAGE_ID",
    "select * from CMS_PAGE where PAGE_ID = :PAGE_ID",
    {{"PAGE_ID", true, false},
     {"FK_PROJECT_ID", true, false},
     {"PAGE_NAME", true, false},
     {"PAGE_TITLE", false, false},
     {"PAGE_ABSTRACT", false, false},
     {"PAGE_KEYWORDS", false, false},
     {"PAGE_BODY", false, false},
     {"PAGE_TEXT", false, false},
     {"LAST_UPDATED", false, false},
     {"PAGE_HEADTAGS", false, false}},
    {},
};

// COLLECTION_CODE, COLLECTION_SORTBY and COLLECTION_SORTDESC also carry true as their first flag.
// The two defaults at the end are written into every new collection after its key and project, so
// a new collection starts with COLLECTION_SORTBY 1 and COLLECTION_SORTDESC 0. Only the name and
// code are left for the user, and an unset code displays as "(Unique <label>)".
const TCacheKind CollectionKind{
    "CdsCollection", "CMS_COLLECTION", "COLLECTION_ID", "COLLECTION_NAME",
    "select * from CMS_COLLECTION where FK_PROJECT_ID = :PROJECT_ID order by COLLECTION_NAME",
    "insert into CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_NAME, "
     "COLLECTION_TEXT, COLLECTION_ABSTRACT, LAST_UPDATED, COLLECTION_CODE, FK_PAGE_ID, "
     "COLLECTION_SORTBY, COLLECTION_SORTDESC) values (:COLLECTION_ID, :FK_PROJECT_ID, "
     ":COLLECTION_NAME, :COLLECTION_TEXT, :COLLECTION_ABSTRACT, :LAST_UPDATED, "
     ":COLLECTION_CODE, :FK_PAGE_ID, :COLLECTION_SORTBY, :COLLECTION_SORTDESC)",
    "update CMS_COLLECTION set COLLECTION_ID = :COLLECTION_ID, FK_PROJECT_ID = "
     ":FK_PROJECT_ID, COLLECTION_NAME = :COLLECTION_NAME, COLLECTION_TEXT = :COLLECTION_TEXT, "
     "COLLECTION_ABSTRACT = :COLLECTION_ABSTRACT, LAST_UPDATED = :LAST_UPDATED, "
     "COLLECTION_CODE = :COLLECTION_CODE, FK_PAGE_ID = :FK_PAGE_ID, COLLECTION_SORTBY = "
     ":COLLECTION_SORTBY, COLLECTION_SORTDESC = :COLLECTION_SORTDESC where COLLECTION_ID = "
     ":OLD_COLLECTION_ID",
    "delete from CMS_COLLECTION where COLLECTION_ID = :OLD_COLLECTION_ID",
    "select * from CMS_COLLECTION where COLLECTION_ID = :COLLECTION_ID",
    {{"COLLECTION_ID", true, false},
     {"FK_PROJECT_ID", true, false},
     {"COLLECTION_NAME", true, false},
     {"COLLECTION_TEXT", false, false},
     {"COLLECTION_ABSTRACT", false, false},
     {"LAST_UPDATED", false, false},
     {"COLLECTION_CODE", true, false},
     {"FK_PAGE_ID", false, false},
     {"COLLECTION_SORTBY", true, false},
     {"COLLECTION_SORTDESC", true, false}},
    {{"COLLECTION_SORTDESC", 0}, {"COLLECTION_SORTBY", 1}},
};

// Items live in CMS_DATA, keyed by DATA_ID. Their ties to collections are rows of
// CMS_COLLECTION_DATA, which TDataMod edits with its own statements rather than through this kind.
// Deleting an item makes TDataMod reopen the current collection's item and template views, since
// the item's memberships and links leave with it.
const TCacheKind ItemKind{
    "CdsItem", "CMS_DATA", "DATA_ID", "DATA_NAME",
    "select * from CMS_DATA where FK_PROJECT_ID = :PROJECT_ID order by DATA_NAME",
    "insert into CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT, LAST_UPDATED, "
     "DATA_ABSTRACT, DATA_URL, DATA_FILE, DATA_DATETIME) values (:DATA_ID, :FK_PROJECT_ID, "
     ":DATA_NAME, :DATA_TEXT, :LAST_UPDATED, :DATA_ABSTRACT, :DATA_URL, :DATA_FILE, "
     ":DATA_DATETIME)",
    "update CMS_DATA set DATA_ID = :DATA_ID, FK_PROJECT_ID = :FK_PROJECT_ID, DATA_NAME = "
     ":DATA_NAME, DATA_TEXT = :DATA_TEXT, LAST_UPDATED = :LAST_UPDATED, DATA_ABSTRACT = "
     ":DATA_ABSTRACT, DATA_URL = :DATA_URL, DATA_FILE = :DATA_FILE, DATA_DATETIME = "
     ":DATA_DATETIME where DATA_ID = :OLD_DATA_ID",
    "delete from CMS_DATA where DATA_ID = :OLD_DATA_ID",
    "select * from CMS_DATA where DATA_ID = :DATA_ID",
    {{"DATA_ID", true, false},
     {"FK_PROJECT_ID", true, false},
     {"DATA_NAME", true, false},
     {"DATA_TEXT", false, false},
     {"LAST_UPDATED", false, false},
     {"DATA_ABSTRACT", false, false},
     {"DATA_URL", false, false},
     {"DATA_FILE", false, true},
     {"DATA_DATETIME", false, true}},
    {},
};

// Templates follow the item layout: key, project, name, then the text parts. Their memberships in
// collections sit in CMS_COLLECTION_TEMPLATE and are edited outside this kind. Deleting a template
// triggers the same refresh of the collection views as deleting an item.
const TCacheKind TemplateKind{
    "CdsTemplate", "CMS_TEMPLATE", "TEMPLATE_ID", "TEMPLATE_NAME",
    "select * from CMS_TEMPLATE where FK_PROJECT_ID = :PROJECT_ID order by TEMPLATE_NAME",
    "insert into CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_ABSTRACT, "
     "TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER, LAST_UPDATED) values (:TEMPLATE_ID, "
     ":FK_PROJECT_ID, :TEMPLATE_NAME, :TEMPLATE_ABSTRACT, :TEMPLATE_HEADER, :TEMPLATE_BODY, "
     ":TEMPLATE_FOOTER, :LAST_UPDATED)",
    "update CMS_TEMPLATE set TEMPLATE_ID = :TEMPLATE_ID, FK_PROJECT_ID = :FK_PROJECT_ID, "
     "TEMPLATE_NAME = :TEMPLATE_NAME, TEMPLATE_ABSTRACT = :TEMPLATE_ABSTRACT, TEMPLATE_HEADER "
     "= :TEMPLATE_HEADER, TEMPLATE_BODY = :TEMPLATE_BODY, TEMPLATE_FOOTER = :TEMPLATE_FOOTER, "
     "LAST_UPDATED = :LAST_UPDATED where TEMPLATE_ID = :OLD_TEMPLATE_ID",
    "delete from CMS_TEMPLATE where TEMPLATE_ID = :OLD_TEMPLATE_ID",
    "select * from CMS_TEMPLATE where TEMPLATE_ID = :TEMPLATE_ID",
    {{"TEMPLATE_ID", true, false},
     {"FK_PROJECT_ID", true, false},
     {"TEMPLATE_NAME", true, false},
     {"TEMPLATE_ABSTRACT", false, false},
     {"TEMPLATE_HEADER", false, false},
     {"TEMPLATE_BODY", false, false},
     {"TEMPLATE_FOOTER", false, false},
     {"LAST_UPDATED", false, false}},
    {},
};

// The smallest kind, with six fields and no defaults. A new snippet gets only SNIPPET_ID from the
// shared generator and FK_PROJECT_ID from the current project before the user fills SNIPPET_NAME,
// which the save check requires.
const TCacheKind SnippetKind{
    "CdsSnippet", "CMS_SNIPPET", "SNIPPET_ID", "SNIPPET_NAME",
    "select * from CMS_SNIPPET where FK_PROJECT_ID = :PROJECT_ID order by SNIPPET_NAME",
    "insert into CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT, "
     "LAST_UPDATED, SNIPPET_ABSTRACT) values (:SNIPPET_ID, :FK_PROJECT_ID, :SNIPPET_NAME, "
     ":SNIPPET_TEXT, :LAST_UPDATED, :SNIPPET_ABSTRACT)",
    "update CMS_SNIPPET set SNIPPET_ID = :SNIPPET_ID, FK_PROJECT_ID = :FK_PROJECT_ID, "
     "SNIPPET_NAME = :SNIPPET_NAME, SNIPPET_TEXT = :SNIPPET_TEXT, LAST_UPDATED = "
     ":LAST_UPDATED, SNIPPET_ABSTRACT = :SNIPPET_ABSTRACT where SNIPPET_ID = :OLD_SNIPPET_ID",
    "delete from CMS_SNIPPET where SNIPPET_ID = :OLD_SNIPPET_ID",
    "select * from CMS_SNIPPET where SNIPPET_ID = :SNIPPET_ID",
    {{"SNIPPET_ID", true, false},
     {"FK_PROJECT_ID", true, false},
     {"SNIPPET_NAME", true, false},
     {"SNIPPET_TEXT", false, false},
     {"LAST_UPDATED", false, false},
     {"SNIPPET_ABSTRACT", false, false}},
    {},
};

}
