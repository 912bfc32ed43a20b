/*
 * Prepares a private configuration folder for the engine's client library. It writes the
 * shared-mode configuration file, links the system engine's library, plugin, message and
 * international entries into the folder, and points the FIREBIRD variable at it. writeConfig and
 * linkEntry leave correct existing files as they are, so several processes can run this at once.
 */
#include "engineconfig.h"

#include "corvantadm.h"
#include "fberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvanta::db {

namespace {

const QByteArray configText = QByteArrayLiteral(
    "# Written by Corvanta: the embedded engine shares database files with other processes.\n"
    "ServerMode = SuperClassic\n");

// The parts of the system's engine the client library loads from its root folder.
const char *const linkedEntries[] = {"lib", "plugins", "intl", "firebird.msg"};

void writeConfig(const QString &path)
{
    QFile current(path);
    // An identical file is left as it is, so later starts do not rewrite it.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == configText)
        return;
    // QSaveFile writes a temporary file and renames it on commit, so the old text stays in place
    // until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(configText) != configText.size() || !file.commit())
        throw FbError(QStringLiteral("Cannot write the database engine's configuration %1: %2")
                          .arg(path, file.errorString()));
}

void linkEntry(const QString &target, const QString &link)
{
    // A link that already points at the target is kept.
    if (QFileInfo(link).symLinkTarget() == target)
        return;
    QFile::remove(link);
    // Another process may have made the same link in the meantime.
    if (!QFile::link(target, link) && QFileInfo(link).symLinkTarget() != target)
        throw FbError(QStringLiteral("Cannot link %1 into the database engine's configuration %2.")
                          .arg(target, QFileInfo(link).absolutePath()));
}

}

QString EngineConfigFolder()
{
    return TDataMod::DataFolder() + QStringLiteral("engine/");
}

void UseSharedEngineConfig()
{
    const QString folder = EngineConfigFolder();
    if (!QDir().mkpath(folder))
        throw FbError(QStringLiteral("Cannot create the folder %1.").arg(folder));
    writeConfig(folder + QStringLiteral("firebird.conf"));
    const QString systemRoot = QStringLiteral(CORVANTA_FIREBIRD_ROOT);
    // For "lib", the link <folder>lib points at <root>/lib.
    for (const char *entry : linkedEntries)
        linkEntry(systemRoot + u'/' + QLatin1String(entry), folder + QLatin1String(entry));
    // The variable gets the folder with native separators, in the local file-name encoding.
    qputenv("FIREBIRD", QFile::encodeName(QDir::toNativeSeparators(folder)));
}

}
