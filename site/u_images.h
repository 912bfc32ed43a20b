#pragma once

#include "buildlog.h"
#include "macrotext.h"
#include "objectstringlist.h"
#include "u_webfile.h"

namespace corvanta::site {

// The image files of the site, keyed by file name.
class TImageCollection : public TObjectStringList<TFileData>
{
public:
    // Appends every file directly in folder (hidden ones too, no sub-folders) under its name as
    // the file system spells it, in name order; a missing folder adds nothing.
    void ScanFolder(const QString &folder, const QTimeZone &zone);
    // Replaces "%" + file name + "%" by the image's tag, for the names that occur exactly.
    QString ReplaceImages(const QString &text, const TBuildLog &log) const;

    // The same in two runs of steps: the placeholders that name a file exactly; then, of the
    // exact steps that ran, the placeholders in any letter case, to be reported to LeftEvent
    // when still there after their step.
    QList<TReplacement> ExactSteps() const;
    static QList<TReplacement> CaseBlindSteps(const QList<TReplacement> &exact, const QList<bool> &ran);
    static TLeftEvent LeftEvent(const TBuildLog &log);
};

}
