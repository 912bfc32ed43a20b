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
    QString result = text;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < Count(); ++i)
        longest = qMax(longest, Key(i).size() + 2);
    const TPlaceholderIndex index(result, longest);
    QList<qsizetype> named;
    for (qsizetype i = 0; i < Count(); ++i) {
        const QString placeholder = u'%' + Key(i) + u'%';
        if (!index.Contains(result, placeholder, Qt::CaseSensitive))
            continue;
        result.replace(placeholder, (*this)[i]->ImageTag(), Qt::CaseSensitive);
        named << i;
    }
    for (const qsizetype i : std::as_const(named)) {
        const QString placeholder = u'%' + Key(i) + u'%';
        if (!result.contains(placeholder, Qt::CaseInsensitive))
            continue;
        ReplaceText(result, placeholder, (*this)[i]->ImageTag());
        if (result.contains(placeholder, Qt::CaseSensitive)) {
            log.Info(QStringLiteral("se failed for ") + placeholder);
            log.Info(placeholder + QStringLiteral(" found at ") + QString::number(result.indexOf(placeholder) + 1));
        }
    }
    return result;
}

}
