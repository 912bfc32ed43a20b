/*
 * Wraps the engine's connection and transaction objects. FbDatabase attaches lazily when first
 * needed, and FbTransaction starts lazily in its connection with the parameter block for its kind.
 * Both keep their engine handle in a private Handle of owning pointers. Closing calls go through
 * closeChecked, which lets errors reach the caller, while destructors use closeQuietly, which
 * gives up the handle either way. The fb helpers supply the master interface, which is set up once
 * with the shared engine configuration, and turn error status vectors into message text.
 */
#include "fbdatabase.h"

#include "engineconfig.h"
#include "fbapi.h"

#include <QFile>

namespace corvanta::db {

namespace fb {

Firebird::IMaster *master()
{
    // A function-local static runs this lambda once; if UseSharedEngineConfig throws,
    // initialization is unfinished and the next call tries again.
    static Firebird::IMaster *const instance = [] {
        UseSharedEngineConfig(); // before the client library reads its configuration
        return Firebird::fb_get_master_interface();
    }();
    return instance;
}

QString message(const Firebird::IStatus *status)
{
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer,
                                               const_cast<Firebird::IStatus *>(status));
    return QString::fromUtf8(buffer).trimmed();
}

bool hasCode(const Firebird::IStatus *status, ISC_STATUS code)
{
    // The vector holds pairs of (argument kind, value); error codes are the isc_arg_gds ones.
    const ISC_STATUS *v = const_cast<Firebird::IStatus *>(status)->getErrors();
    while (*v != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == code)
            return true;
        // A string argument takes three slots (kind, length, pointer) and every other argument
        // takes two; for {gds, code, cstring, 5, ptr, end} the code is checked first, then the
        // walk jumps three slots to the end.
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

}

namespace {

constexpr unsigned dialect = 3;

// Closes an engine object without letting an error escape: used where an error can no longer
// be reported (destructors), so the handle is released either way.
template <typename T, typename Close>
void closeQuietly(fb::Ptr<T> &handle, Close close)
{
    if (!handle)
        return;
    Firebird::CheckStatusWrapper status(fb::master()->getStatus());
    close(handle.get(), &status);
    // On failure the handle is dropped through release(); on success the engine has already freed
    // it, so the owning pointer only lets go of it.
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        handle.reset();
    else
        (void)handle.release(); // a successful close released it
    status.dispose();
}

// Runs a closing call of the engine; on success the engine has released the handle.
template <typename T, typename Close>
void closeChecked(fb::Ptr<T> &handle, Close close)
{
    if (!handle)
        return;
    // When the close throws, release() is never reached and the pointer still owns the handle, so
    // a destructor can try again later.
    fb::call([&](fb::Status *st) { close(handle.get(), st); });
    (void)handle.release();
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

QByteArray transactionParameters(TransactionKind kind)
{
    switch (kind) {
    case TransactionKind::ReadCommittedReadOnly:
        return bytes({isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
    case TransactionKind::ReadWrite: // waits at most 10 seconds for a row locked elsewhere
        // The lock timeout is followed by the length of its value (one byte) and then the value in
        // seconds.
        return bytes({isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
                      isc_tpb_lock_timeout, 1, 10});
    case TransactionKind::Snapshot:
        return bytes({isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait});
    }
    // Reached only for a value outside the enumeration.
    return {};
}

}

struct FbDatabase::Handle
{
    fb::Ptr<Firebird::IAttachment> attachment;
};

struct FbTransaction::Handle
{
    fb::Ptr<Firebird::ITransaction> transaction;
};

FbDatabase::FbDatabase() : m_handle(std::make_unique<Handle>()) {}

FbDatabase::~FbDatabase()
{
    closeQuietly(m_handle->attachment, [](auto *a, auto *s) { a->detach(s); });
}

bool FbDatabase::connected() const
{
    return m_handle->attachment != nullptr;
}

void FbDatabase::open()
{
    attach(false);
}

void FbDatabase::create()
{
    attach(true);
}

void FbDatabase::attach(bool createFile)
{
    // A connected database is left as it is, so open() and attachment() can be called any number
    // of times.
    if (connected())
        return;
    if (BeforeConnect)
        BeforeConnect();
    const QByteArray path = QFile::encodeName(m_databaseName);
    fb::Status status;
    try {
        auto *util = fb::master()->getUtilInterface();
        fb::Ptr<Firebird::IXpbBuilder> dpb(util->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, "plumtrove");
        // Only a new file gets a page size, the dialect and a UTF8 default character set; an
        // existing file keeps its own settings.
        if (createFile) {
            dpb->insertInt(&status, isc_dpb_page_size, 8192);
            dpb->insertInt(&status, isc_dpb_sql_dialect, dialect);
            dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
        }
        // The dispatcher and the parameter builder are released at the end of this block; only the
        // attachment is kept.
        fb::Ptr<Firebird::IProvider> provider(fb::master()->getDispatcher());
        const unsigned length = dpb->getBufferLength(&status);
        const unsigned char *buffer = dpb->getBuffer(&status);
        m_handle->attachment.reset(createFile
                                       ? provider->createDatabase(&status, path.constData(), length, buffer)
                                       : provider->attachDatabase(&status, path.constData(), length, buffer));
    } catch (const Firebird::FbException &e) {
        // Another program (an engine in its exclusive mode) holds the file.
        if (fb::hasCode(e.getStatus(), isc_already_opened))
            throw FbInUseError(QStringLiteral("The database %1 is in use by another program. Close it and try again.")
                              .arg(m_databaseName));
        throw FbError(fb::message(e.getStatus()));
    }
}

void FbDatabase::drop()
{
    Firebird::IAttachment *a = attachment();
    // attachment() connects first, so dropping a closed database opens it in order to delete it;
    // on success the engine has released the attachment.
    fb::call([&](fb::Status *st) { a->dropDatabase(st); });
    (void)m_handle->attachment.release();
}

void FbDatabase::close()
{
    closeChecked(m_handle->attachment, [](auto *a, auto *s) { a->detach(s); });
}

Firebird::IAttachment *FbDatabase::attachment()
{
    open();
    return m_handle->attachment.get();
}

FbTransaction::FbTransaction(FbDatabase &database, TransactionKind kind)
    : m_database(database), m_kind(kind), m_handle(std::make_unique<Handle>())
{
}

FbTransaction::~FbTransaction()
{
    // Work that was never committed is rolled back here.
    closeQuietly(m_handle->transaction, [](auto *t, auto *s) { t->rollback(s); });
}

bool FbTransaction::active() const
{
    return m_handle->transaction != nullptr;
}

Firebird::ITransaction *FbTransaction::handle()
{
    if (!active()) {
        // Starting a transaction connects the database if it is not connected yet.
        Firebird::IAttachment *a = m_database.attachment();
        const QByteArray tpb = transactionParameters(m_kind);
        m_handle->transaction.reset(fb::call([&](fb::Status *st) {
            return a->startTransaction(st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.data()));
        }));
    }
    return m_handle->transaction.get();
}

void FbTransaction::commit()
{
    // After a commit or rollback the handle is gone, so active() is false and the next handle()
    // starts a new transaction of the same kind.
    closeChecked(m_handle->transaction, [](auto *t, auto *s) { t->commit(s); });
}

void FbTransaction::rollback()
{
    closeChecked(m_handle->transaction, [](auto *t, auto *s) { t->rollback(s); });
}

}
