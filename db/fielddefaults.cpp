/*
 * Gives a field the label and grid width it is shown with. Names holding "_CODE" or "_ABSTRACT"
 * take fixed values. Otherwise the first table row with exactly the field's name replaces the
 * given values, and a name found in no row keeps the caller's values.
 */
#include "fielddefaults.h"

namespace corvanta::db {

namespace {

// PAGE_HEADER and DATA_VERSION name no column of the schema; they are kept so the table reads
// as it always has, and never apply.
const TFieldDef fieldDefs[] = {
    {"LAST_UPDATED", "*", 0},
    {"PROJECT_NAME", "Project name", 30},
    {"REMOTE_ROOT", "URL", 50},
    {"FTP_LAST_UPLOAD", "Last upload", 60},
    {"LOCAL_DOWNLOAD_FOLDER", "Download folder", 0},
    {"LOCAL_OUTPUT_FOLDER", "Output folder", 0},
    {"PAGE_TITLE", "Title", 35},
    {"PAGE_NAME", "Page file name", 30},
    {"PAGE_KEYWORDS", "Keywords", 0},
    {"PAGE_HEADTAGS", "Head tags", 0},
    {"PAGE_BODY", "Body", 0},
    {"PAGE_TEXT", "Text", 0},
    {"PAGE_HEADER", "Header", 0},
    {"COLLECTION_NAME", "Collection name", 30},
    {"COLLECTION_TEXT", "*", 0},
    {"COLLECTION_SORTDESC", "Sort descending", 0},
    {"COLLECTION_SORTBY", "Sort by", 0},
    {"DATA_NAME", "Item name", 30},
    {"DATA_VERSION", "Version", 20},
    {"DATA_FILE", "File", 50},
    {"DATA_DATETIME", "Timestamp", 20},
    {"DATA_URL", "URL", 50},
    {"DATA_TEXT", "*", 0},
    {"TEMPLATE_NAME", "Template name", 30},
    {"TEMPLATE_HEADER", "*", 0},
    {"TEMPLATE_BODY", "*", 0},
    {"TEMPLATE_FOOTER", "*", 0},
    {"SNIPPET_NAME", "Snippet Name", 30},
    {"SNIPPET_TEXT", "*", 0},
};

}

TFieldDisplay FieldDisplayDefaults(const QString &fieldName, const QString &label, int width)
{
    // Starts from the caller's values, so a name that matches nothing returns them unchanged.
    TFieldDisplay result{label, width};
    if (fieldName.contains(QLatin1String("_CODE")))
        result = {QStringLiteral("Code"), 50};
    else if (fieldName.contains(QLatin1String("_ABSTRACT")))
        result = {QStringLiteral("Description"), 50};
    // The test looks at the label alone: a "_CODE" field already labelled "Code" goes on to the
    // table and, when no row is found, still returns width 50.
    if (result.Label != label)
        return result;
    for (const TFieldDef &def : fieldDefs) {
        // The comparison is case-sensitive; e.g. "PAGE_TITLE" gives "Title" and 35.
        if (fieldName == QLatin1String(def.FieldName))
            return {QString::fromLatin1(def.DisplayLabel), def.DisplayWidth};
    }
    return result;
}

}
