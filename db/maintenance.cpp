/*
 * Runs backup and restore through the embedded engine's service manager. ServiceManager attaches
 * when it is constructed and starts one task from a parameter block that the caller fills. It then
 * polls the service for output lines and its running flag until the task ends. BackupDatabase and
 * RestoreDatabase each build one, start their action and block in readOutput; the attachment is
 * detached when the object leaves scope.
 */
#include "maintenance.h"

#include "fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace corvanta::db {

namespace {

// The page size that every restore asks the engine to create the new database with.
constexpr int restorePageSize = 4096;

// An attachment to the embedded engine's service manager, with the connection's credentials.
class ServiceManager
{
public:
    ServiceManager()
    {
        fb::call([&](fb::Status *st) {
            auto *util = fb::master()->getUtilInterface();
            fb::Ptr<Firebird::IXpbBuilder> spb(util->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
            spb->insertString(st, isc_spb_user_name, "SYSDBA");
            spb->insertString(st, isc_spb_password, "plumtrove");
            fb::Ptr<Firebird::IProvider> provider(fb::master()->getDispatcher());
            // "service_mgr" names the service manager; the attachment is held in m_service until
            // the destructor runs.
            m_service.reset(provider->attachServiceManager(st, "service_mgr", spb->getBufferLength(st), spb->getBuffer(st)));
        });
    }
    ~ServiceManager()
    {
        // Uses a status of its own, checked by hand rather than through fb::call, so the
        // destructor raises nothing.
        Firebird::CheckStatusWrapper status(fb::master()->getStatus());
        m_service->detach(&status);
        // Only a failed detach hands the pointer to reset(). After a successful one the pointer is
        // given up with release(), so no further call reaches the detached service.
        if (status.getState() & Firebird::IStatus::STATE_ERRORS)
            m_service.reset();
        else
            (void)m_service.release();
        status.dispose();
    }

    // Starts a task described by fill(builder, status).
    template <typename Fill>
    void start(Fill fill)
    {
        fb::call([&](fb::Status *st) {
            auto *util = fb::master()->getUtilInterface();
            fb::Ptr<Firebird::IXpbBuilder> spb(util->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
            fill(spb.get(), st);
            m_service->start(st, spb->getBufferLength(st), spb->getBuffer(st));
        });
    }

    bool taskRunning()
    {
        const unsigned char items[] = {isc_info_svc_running};
        unsigned char buffer[16] = {};
        fb::call([&](fb::Status *st) {
            m_service->query(st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
        });
        // The reply is the tag followed by a four-byte value; any nonzero byte of that value
        // counts as running.
        return buffer[0] == isc_info_svc_running && (buffer[1] | buffer[2] | buffer[3] | buffer[4]) != 0;
    }

    // Reads the task's output line by line until the task has ended; an error of the task is
    // raised here with the engine's message.
    QString readOutput()
    {
        const unsigned char items[] = {isc_info_svc_line};
        QString output;
        for (;;) {
            unsigned char buffer[16384] = {};
            fb::call([&](fb::Status *st) {
                m_service->query(st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            });
            // Any other leading tag ends the read with the output gathered so far.
            if (buffer[0] != isc_info_svc_line)
                return output;
            // A two-byte little-endian length follows the tag; e.g. bytes 42 and 1 give 42 + 256 =
            // 298, and the text starts at byte 3.
            const unsigned length = unsigned(buffer[1]) | unsigned(buffer[2]) << 8;
            if (length == 0) {
                // No more output now; a task without verbose output may still be running.
                if (buffer[3] == isc_info_data_not_ready)
                    continue;
                // Only the running flag tells a finished task from a quiet one; the 20 ms pause
                // keeps the loop from spinning.
                if (!taskRunning())
                    return output;
                QThread::msleep(20);
                continue;
            }
            output += QString::fromUtf8(reinterpret_cast<const char *>(buffer + 3), qsizetype(length))
                + QStringLiteral("\r\n");
        }
    }

private:
    fb::Ptr<Firebird::IService> m_service;
};

}

QString BackupFileName(const QString &databaseFile, const QDateTime &when)
{
    // Only the file name part of the path is kept; e.g. "C:/data/site.fdb" gives "site.fdb."
    // followed by the formatted time and ".fbk".
    return QFileInfo(databaseFile).fileName() + u'.' + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"))
        + QStringLiteral(".fbk");
}

QString BackupDatabase(const QString &databaseFile, const QString &backupFolder, const QDateTime &when)
{
    if (!QDir().mkpath(backupFolder))
        throw FbError(QStringLiteral("Cannot create the backup folder %1.").arg(backupFolder));
    const QString backupFile = QDir(backupFolder).filePath(BackupFileName(databaseFile, when));
    const QByteArray database = QFile::encodeName(databaseFile);
    const QByteArray backup = QFile::encodeName(backupFile);
    ServiceManager service;
    service.start([&](Firebird::IXpbBuilder *spb, fb::Status *st) {
        spb->insertTag(st, isc_action_svc_backup);
        spb->insertString(st, isc_spb_dbname, database.constData());
        spb->insertString(st, isc_spb_bkp_file, backup.constData());
    });
    // The output text is dropped. The call is needed to wait until the task ends and to raise the
    // task's error.
    service.readOutput();
    // Turns a missing backup file into an FbError even when the engine reported no error.
    if (!QFileInfo(backupFile).isFile())
        throw FbError(QStringLiteral("The backup of %1 was not written to %2.").arg(databaseFile, backupFile));
    return backupFile;
}

TRestoreResult RestoreDatabase(const QString &backupFile)
{
    // The new database goes beside the backup; e.g. "x.fbk" restores to "x.fbk.fdb".
    TRestoreResult result{backupFile + QStringLiteral(".fdb"), {}};
    const QByteArray backup = QFile::encodeName(backupFile);
    const QByteArray target = QFile::encodeName(result.Target);
    ServiceManager service;
    // The check runs on a fresh attachment before anything is started.
    if (service.taskRunning())
        throw FbError(QStringLiteral("The database engine is still running a backup or restore; try again when it "
                                     "has finished."));
    service.start([&](Firebird::IXpbBuilder *spb, fb::Status *st) {
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, backup.constData());
        spb->insertString(st, isc_spb_dbname, target.constData());
        spb->insertInt(st, isc_spb_options, isc_spb_res_create);
        spb->insertInt(st, isc_spb_res_page_size, restorePageSize);
        // Verbose mode makes the engine report each step, and readOutput gathers these lines into
        // Output.
        spb->insertTag(st, isc_spb_verbose);
    });
    result.Output = service.readOutput();
    return result;
}

}
