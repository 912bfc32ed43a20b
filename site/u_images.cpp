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
    const QList<TReplacement> exact = ExactSteps();
    const TReplaced named = ReplaceInOrder(text, exact);
    return ReplaceInOrder(named.Text, CaseBlindSteps(exact, named.Ran), LeftEvent(log)).Text;
}

QList<TReplacement> TImageCollection::ExactSteps() const
{
    QList<TReplacement> steps;
    steps.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        steps.append({u'%' + Key(i) + u'%', (*this)[i]->ImageTag(), true, true});
    return steps;
}

QList<TReplacement> TImageCollection::CaseBlindSteps(const QList<TReplacement> &exact, const QList<bool> &ran)
{
    QList<TReplacement> steps;
    for (qsizetype i = 0; i < exact.size(); ++i) {
        if (ran[i])
            steps.append({exact[i].Placeholder, exact[i].Value, false, false, true});
    }
    return steps;
}

TLeftEvent TImageCollection::LeftEvent(const TBuildLog &log)
{
    return [&log](const QString &placeholder, qsizetype position) {
        log.Info(QStringLiteral("se failed for ") + placeholder);
        log.Info(placeholder + QStringLiteral(" found at ") + QString::number(position));
    };
}

}
