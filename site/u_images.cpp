#include "u_images.h"

#include "macrotext.h"

#include <QDir>

namespace corvanta::site {

void TImageCollection::ScanFolder(const QString &folder, const QTimeZone &zone)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        auto data = std::make_unique<TFileData>();
        data->SetFileName(file.filePath(), zone);
        Add(file.fileName(), std::move(data));
    }
}

// A placeholder that names a file exactly becomes that file. Then, as on a case-blind file
// system, each file whose placeholder occurred exactly takes the remaining placeholders that
// differ from its name only in letter case.
QString TImageCollection::ReplaceImages(const QString &text, const TBuildLog &log) const
{
    QList<TReplacement> exact;
    exact.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        exact.append({u'%' + Key(i) + u'%', (*this)[i]->ImageTag(), true, true});
    TReplaced named = ReplaceInOrder(text, exact);
    QList<TReplacement> caseBlind;
    for (qsizetype i = 0; i < Count(); ++i) {
        if (named.Ran[i])
            caseBlind.append({exact[i].Placeholder, exact[i].Value, false, false, true});
    }
    return ReplaceInOrder(named.Text, caseBlind, [&log](const QString &placeholder, qsizetype position) {
               log.Info(QStringLiteral("se failed for ") + placeholder);
               log.Info(placeholder + QStringLiteral(" found at ") + QString::number(position));
           })
        .Text;
}

}
