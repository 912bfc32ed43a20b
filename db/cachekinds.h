#pragma once

#include "editcache.h"

namespace corvanta::db {

// The six kinds of records the user edits, as data for the one edit cache: table, statements,
// fields in order (the save check stops at the first empty required one), new-record defaults.
extern const TCacheKind ProjectKind;
extern const TCacheKind PageKind;
extern const TCacheKind CollectionKind;
extern const TCacheKind ItemKind;
extern const TCacheKind TemplateKind;
extern const TCacheKind SnippetKind;

}
