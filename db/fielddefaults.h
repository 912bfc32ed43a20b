#pragma once

#include <QString>

namespace corvanta::db {

// The display defaults of one field: label "*" marks a text not shown in grids; width 0 hides
// the column in a grid.
struct TFieldDef
{
    const char *FieldName;
    const char *DisplayLabel;
    int DisplayWidth;
};

struct TFieldDisplay
{
    QString Label;
    int Width;
};

// The display defaults of a field named fieldName that has the given label and width so far:
// "_CODE" and "_ABSTRACT" in the name give "Code" and "Description" (width 50); otherwise the
// first row of the defaults table with exactly that name applies.
TFieldDisplay FieldDisplayDefaults(const QString &fieldName, const QString &label, int width);

}
