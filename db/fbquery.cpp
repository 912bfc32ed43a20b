/*
 * Runs one SQL statement with named parameters through the engine's statement interface. The text
 * is rewritten to positional form and prepared on the first open() or execute(). It stays prepared
 * until setSql gives a different text. The output metadata fixes the layout of m_row, the byte
 * buffer that each fetched row is written into and that the as... readers decode column by column.
 * Each run builds a fresh input message from the values set with setParam, typed after the values
 * themselves; bytes for blob parameters are written into new blobs first.
 */
#include "fbquery.h"

#include "common/datetime.h"
#include "fbapi.h"
#include "sqltext.h"

#include <cstring>
#include <limits>

namespace corvanta::db {

namespace {

constexpr unsigned dialect = 3;
constexpr unsigned charsetUtf8 = 4;
constexpr unsigned charsetOctets = 1;
// The chunk size for writing blob segments, and the buffer size for reading them.
constexpr unsigned blobSegment = 32768;
constexpr int textBlobSubType = 1;

template <typename T>
T readAs(const unsigned char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void writeAs(unsigned char *p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// The bytes a parameter value is sent as: text in UTF-8, blob bytes as they are.
QByteArray bytesOf(const QVariant &value)
{
    // Only the byte count of text and byte values is used; for other types the result is ignored.
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
}

// The columns hold a wall-clock time without a zone: the fields are stored as they stand, never
// converted, so that a time the system's zone skips (a daylight-saving gap) keeps what was typed.
ISC_TIMESTAMP encodeTimestamp(const QDateTime &value)
{
    auto *util = fb::master()->getUtilInterface();
    const QDate d = value.date();
    const QTime t = value.time();
    return {util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())),
            util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10)};
}

}

struct FbQuery::Handles
{
    // Members are destroyed in reverse order, so the cursor is released before the statement it
    // came from.
    fb::Ptr<Firebird::IStatement> statement;
    fb::Ptr<Firebird::IResultSet> cursor;
    fb::Ptr<Firebird::IMessageMetadata> output;
    fb::Ptr<Firebird::IMessageMetadata> input; // the metadata of the last bound parameters
};

FbQuery::FbQuery(FbDatabase &database, FbTransaction &transaction, const QString &sql)
    : m_database(database), m_transaction(&transaction), m_sql(sql), m_handles(std::make_unique<Handles>())
{
}

// Destroying the handles releases any open cursor and the prepared statement without closing
// calls.
FbQuery::~FbQuery() = default;

void FbQuery::setSql(const QString &sql)
{
    // The cursor is closed even when the text is unchanged; the same text keeps its prepared
    // statement and its parameter values.
    close();
    if (sql == m_sql)
        return;
    // A new text drops the prepared statement and all values, so the next run prepares again and
    // every parameter must be set again.
    freeStatement();
    m_sql = sql;
    m_params.clear();
}

void FbQuery::setTransaction(FbTransaction &transaction)
{
    // The prepared statement is kept; only the cursor opened in the old transaction is closed.
    close();
    m_transaction = &transaction;
}

void FbQuery::setParam(const QString &name, const QVariant &value)
{
    // Only integers, 64-bit integers, texts, date-times and byte arrays are sent; a null of any
    // type is accepted and sent as a null.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
    case QMetaType::UnknownType:
        break;
    default:
        if (!value.isNull())
            throw FbError(QStringLiteral("The parameter :%1 has a value of the type %2, which the database "
                                         "wrapper does not send")
                              .arg(name, QString::fromLatin1(value.typeName())));
    }
    // Stored under the upper-cased name, so :id and :ID set the same value; setting a name again
    // replaces its value.
    m_params.insert(name.toUpper(), value);
}

void FbQuery::prepare()
{
    if (m_handles->statement)
        return;
    const PositionalSql positional = toPositional(m_sql);
    const QByteArray text = positional.sql.toUtf8();
    Firebird::IAttachment *attachment = m_database.attachment();
    Firebird::ITransaction *transaction = m_transaction->handle();
    // Preparing needs a transaction, so this starts the query's transaction if it is not active.
    m_handles->statement.reset(fb::call([&](fb::Status *st) {
        return attachment->prepare(st, transaction, unsigned(text.size()), text.constData(), dialect,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    }));
    // The i-th name belongs to the i-th placeholder of the rewritten text.
    m_parameterNames = positional.parameterNames;
    prepareOutput();
}

void FbQuery::prepareOutput()
{
    fb::call([&](fb::Status *st) {
        m_handles->output.reset(m_handles->statement->getOutputMetadata(st));
        Firebird::IMessageMetadata *meta = m_handles->output.get();
        const unsigned count = meta->getCount(st);
        m_columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            Column c{QString::fromUtf8(meta->getAlias(st, i)).toUpper(),
                     meta->getType(st, i), meta->getSubType(st, i), meta->getCharSet(st, i), meta->getScale(st, i),
                     meta->getLength(st, i), meta->getOffset(st, i), meta->getNullOffset(st, i)};
            m_columnIndex.insert(c.name, int(m_columns.size())); // the last of equal names wins
            m_columns.push_back(std::move(c));
        }
        // One buffer holds the whole output message; each column's offset and null offset point
        // into it.
        m_row.resize(meta->getMessageLength(st));
    });
}

void FbQuery::freeStatement()
{
    // All metadata goes with the statement, because it describes that statement's messages.
    m_handles->input.reset();
    m_handles->output.reset();
    m_handles->statement.reset();
    m_columns.clear();
    m_columnIndex.clear();
}

namespace {

// Declares parameter i of the input message for a value; a null keeps the declared type.
void describe(Firebird::IMetadataBuilder *builder, fb::Status *st, unsigned i, const QVariant &value,
              unsigned declaredType, qsizetype byteLength)
{
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::Int:
        builder->setType(st, i, SQL_LONG);
        builder->setScale(st, i, 0);
        builder->setLength(st, i, sizeof(ISC_LONG));
        break;
    case QMetaType::LongLong:
        builder->setType(st, i, SQL_INT64);
        builder->setScale(st, i, 0);
        builder->setLength(st, i, sizeof(ISC_INT64));
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // A blob parameter keeps its declared type; its message slot later gets the blob's id.
        if (declaredType == SQL_BLOB)
            break; // the bytes go into a blob
        if (byteLength > std::numeric_limits<ISC_USHORT>::max())
            throw FbError(QStringLiteral("A text of %1 bytes is too long for a text column").arg(byteLength));
        builder->setType(st, i, SQL_VARYING);
        // An empty text is still declared one byte long, and its length word sends 0.
        builder->setLength(st, i, unsigned(qMax<qsizetype>(1, byteLength)));
        // Byte arrays are declared as OCTETS, so their bytes are not taken as characters.
        builder->setCharSet(st, i, value.typeId() == QMetaType::QString ? charsetUtf8 : charsetOctets);
        break;
    case QMetaType::QDateTime:
        builder->setType(st, i, SQL_TIMESTAMP);
        builder->setLength(st, i, sizeof(ISC_TIMESTAMP));
        break;
    default:
        break;
    }
}

}

// Builds the input message from the named values: each parameter takes the type of its value,
// so the engine converts to the column's type (and checks lengths) itself.
void FbQuery::bindInput(QByteArray &buffer)
{
    m_handles->input.reset();
    // Every name in the statement needs a value before the engine is asked for anything; values
    // set for names the statement lacks are ignored.
    for (const QString &name : std::as_const(m_parameterNames)) {
        if (!m_params.contains(name))
            throw FbError(QStringLiteral("The parameter :%1 has no value").arg(name));
    }
    fb::call([&](fb::Status *st) {
        fb::Ptr<Firebird::IMessageMetadata> declared(m_handles->statement->getInputMetadata(st));
        const unsigned count = declared->getCount(st);
        // A statement without parameters leaves the buffer empty, and the callers then pass no
        // message.
        if (count == 0)
            return;
        std::vector<QByteArray> bytes(count);
        // The builder starts from the declared metadata and changes only what describe sets.
        fb::Ptr<Firebird::IMetadataBuilder> builder(declared->getBuilder(st));
        for (unsigned i = 0; i < count; ++i) {
            const QVariant &value = m_params[m_parameterNames[qsizetype(i)]];
            bytes[i] = bytesOf(value);
            describe(builder.get(), st, i, value, declared->getType(st, i), bytes[i].size());
        }
        m_handles->input.reset(builder->getMetadata(st));
        Firebird::IMessageMetadata *meta = m_handles->input.get();
        // The zeroed buffer is sized from the metadata the builder made, whose offsets may differ
        // from the declared ones once types change.
        buffer = QByteArray(qsizetype(meta->getMessageLength(st)), '\0');
        auto *base = reinterpret_cast<unsigned char *>(buffer.data());
        for (unsigned i = 0; i < count; ++i) {
            const QVariant &value = m_params[m_parameterNames[qsizetype(i)]];
            // The null indicator is -1 for a null and 0 otherwise; a null writes no value.
            writeAs<short>(base + meta->getNullOffset(st, i), value.isNull() ? -1 : 0);
            if (value.isNull())
                continue;
            unsigned char *p = base + meta->getOffset(st, i);
            switch (value.typeId()) {
            case QMetaType::Int:
                writeAs<ISC_LONG>(p, value.toInt());
                break;
            case QMetaType::LongLong:
                writeAs<ISC_INT64>(p, value.toLongLong());
                break;
            case QMetaType::QDateTime:
                writeAs<ISC_TIMESTAMP>(p, encodeTimestamp(value.toDateTime()));
                break;
            default: // text and bytes
                // The declared type decides: a blob column gets a new blob holding the bytes, and
                // any other column gets a counted text.
                if (meta->getType(st, i) == SQL_BLOB) {
                    ISC_QUAD id;
                    fb::Ptr<Firebird::IBlob> blob(
                        m_database.attachment()->createBlob(st, m_transaction->handle(), &id, 0, nullptr));
                    // The bytes go in segments of at most 32768: 70000 bytes are written as 32768,
                    // 32768 and 4464.
                    for (qsizetype at = 0; at < bytes[i].size(); at += blobSegment)
                        blob->putSegment(st, unsigned(qMin<qsizetype>(blobSegment, bytes[i].size() - at)),
                                         bytes[i].constData() + at);
                    blob->close(st);
                    (void)blob.release();
                    // The blob's id, not its bytes, fills the parameter.
                    writeAs<ISC_QUAD>(p, id);
                } else {
                    // A varying value is a 16-bit byte count followed by the bytes; describe has
                    // already refused texts over 65535 bytes.
                    writeAs<ISC_USHORT>(p, ISC_USHORT(bytes[i].size()));
                    std::memcpy(p + sizeof(ISC_USHORT), bytes[i].constData(), size_t(bytes[i].size()));
                }
            }
        }
    });
}

void FbQuery::open()
{
    // Any earlier cursor is closed first, so reopening runs the statement again with the current
    // values.
    close();
    prepare();
    QByteArray input;
    bindInput(input);
    m_handles->cursor.reset(fb::call([&](fb::Status *st) {
        // The output metadata passed here is the one m_row was sized for, so fetched rows match
        // the column offsets.
        return m_handles->statement->openCursor(st, m_transaction->handle(), m_handles->input.get(),
                                                input.isEmpty() ? nullptr : input.data(), m_handles->output.get(), 0);
    }));
}

bool FbQuery::isOpen() const
{
    return m_handles->cursor != nullptr;
}

bool FbQuery::next()
{
    if (!isOpen())
        throw FbError(QStringLiteral("The query is not open: %1").arg(m_sql));
    return fb::call([&](fb::Status *st) {
        // Only RESULT_OK is a row; the end of the data returns false.
        return m_handles->cursor->fetchNext(st, m_row.data()) == Firebird::IStatus::RESULT_OK;
    });
}

void FbQuery::close()
{
    if (!isOpen())
        return;
    // The cursor is moved out first, so isOpen() is false even when the close throws, and the Ptr
    // then releases it.
    fb::Ptr<Firebird::IResultSet> cursor = std::move(m_handles->cursor);
    fb::call([&](fb::Status *st) { cursor->close(st); });
    (void)cursor.release(); // closed and released by the engine
}

void FbQuery::execute()
{
    close();
    prepare();
    QByteArray input;
    bindInput(input);
    fb::call([&](fb::Status *st) {
        // A statement with output columns writes its single row into m_row; a statement without
        // columns gets no buffer.
        m_handles->statement->execute(st, m_transaction->handle(), m_handles->input.get(),
                                      input.isEmpty() ? nullptr : input.data(), m_handles->output.get(),
                                      m_columns.empty() ? nullptr : m_row.data());
    });
}

QString FbQuery::columnName(int index) const
{
    return column(index).name;
}

int FbQuery::columnIndex(const QString &name) const
{
    // An exact match is tried first, then the upper-cased name, since the stored names are
    // upper-cased aliases; -1 when neither exists.
    const auto it = m_columnIndex.constFind(name);
    if (it != m_columnIndex.cend())
        return *it;
    return m_columnIndex.value(name.toUpper(), -1);
}

int FbQuery::columnMaxLength(int index) const
{
    const Column &c = column(index);
    if (c.type != SQL_VARYING && c.type != SQL_TEXT)
        return 0;
    // Only texts have a limit, counted in characters: a UTF-8 column of 200 bytes allows 50, since
    // a character takes up to four bytes. Only the low byte of the character-set word is compared.
    return int(c.length / ((c.charSet & 0xff) == charsetUtf8 ? 4 : 1));
}

int FbQuery::index(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw FbError(QStringLiteral("Column %1 not found").arg(name));
    return i;
}

const FbQuery::Column &FbQuery::column(int index) const
{
    // Every reader goes through this check, so a bad index throws instead of reading outside the
    // buffer.
    if (index < 0 || index >= columnCount())
        throw FbError(QStringLiteral("The statement has no column %1: %2").arg(index).arg(m_sql));
    return m_columns[size_t(index)];
}

const unsigned char *FbQuery::data(const Column &c) const
{
    return reinterpret_cast<const unsigned char *>(m_row.constData()) + c.offset;
}

bool FbQuery::isNull(int index) const
{
    const Column &c = column(index);
    return readAs<short>(reinterpret_cast<const unsigned char *>(m_row.constData()) + c.nullOffset) != 0;
}

qint64 FbQuery::asInt64(int index) const
{
    // A null reads as 0, the same as a stored zero; isNull tells them apart.
    if (isNull(index))
        return 0;
    const Column &c = column(index);
    const unsigned char *p = data(c);
    qint64 value = 0;
    switch (c.type) {
    case SQL_SHORT:
        value = readAs<ISC_SHORT>(p);
        break;
    case SQL_LONG:
        value = readAs<ISC_LONG>(p);
        break;
    case SQL_INT64:
        value = readAs<ISC_INT64>(p);
        break;
    case SQL_BOOLEAN:
        return readAs<FB_BOOLEAN>(p) ? 1 : 0;
    default:
        throw FbError(QStringLiteral("Column %1 is not an integer").arg(c.name));
    }
    // A negative scale marks a decimal fraction, which is cut off here: with scale -2 the stored
    // 12345 reads as 123.
    for (int s = c.scale; s < 0; ++s)
        value /= 10;
    return value;
}

int FbQuery::asInt(int index) const
{
    const qint64 value = asInt64(index);
    // A value that a 32-bit int cannot hold is refused, for example 3000000000 from a 64-bit
    // column.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw FbError(QStringLiteral("The value %1 of column %2 does not fit a 32-bit integer")
                          .arg(value)
                          .arg(column(index).name));
    return int(value);
}

QString FbQuery::asString(int index) const
{
    if (isNull(index))
        return {};
    const Column &c = column(index);
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return QString::number(asInt64(index));
    default:
        // Everything else is read as bytes and taken as UTF-8; types that are not text make
        // asBytes throw.
        return QString::fromUtf8(asBytes(index));
    }
}

QByteArray FbQuery::asBytes(int index) const
{
    if (isNull(index))
        return {};
    const Column &c = column(index);
    const unsigned char *p = data(c);
    switch (c.type) {
    case SQL_VARYING:
        return QByteArray(reinterpret_cast<const char *>(p + sizeof(ISC_USHORT)), readAs<ISC_USHORT>(p));
    case SQL_TEXT:
        // A fixed text is returned at its full declared byte length, padding included.
        return QByteArray(reinterpret_cast<const char *>(p), c.length);
    case SQL_BLOB:
        return readBlob(c);
    default:
        throw FbError(QStringLiteral("Column %1 is not a text").arg(c.name));
    }
}

QDateTime FbQuery::asDateTime(int index) const
{
    if (isNull(index))
        return zeroDateTime();
    const Column &c = column(index);
    const unsigned char *p = data(c);
    auto *util = fb::master()->getUtilInterface();
    unsigned year, month, day, hours = 0, minutes = 0, seconds = 0, fractions = 0;
    switch (c.type) {
    case SQL_TIMESTAMP: {
        const auto ts = readAs<ISC_TIMESTAMP>(p);
        util->decodeDate(ts.timestamp_date, &year, &month, &day);
        util->decodeTime(ts.timestamp_time, &hours, &minutes, &seconds, &fractions);
        break;
    }
    case SQL_TYPE_DATE:
        // A date column has no time part, so it reads as midnight.
        util->decodeDate(readAs<ISC_DATE>(p), &year, &month, &day);
        break;
    default:
        throw FbError(QStringLiteral("Column %1 is not a date").arg(c.name));
    }
    // Fractions are ten-thousandths of a second: 2500 becomes 250 ms.
    return QDateTime(QDate(int(year), int(month), int(day)),
                     QTime(int(hours), int(minutes), int(seconds), int(fractions / 10)));
}

QVariant FbQuery::value(int index) const
{
    // A null column gives a null QVariant, unlike the typed readers, which return 0, empty text or
    // zeroDateTime().
    if (isNull(index))
        return {};
    const Column &c = column(index);
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
        return asInt(index);
    case SQL_INT64:
        return asInt64(index);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        return asDateTime(index);
    case SQL_BLOB:
        // Only blobs of the text subtype become strings; other blobs stay bytes.
        if (c.subType != textBlobSubType)
            return asBytes(index);
        return asString(index);
    default:
        return asString(index);
    }
}

QByteArray FbQuery::readBlob(const Column &c) const
{
    // The column holds the blob's id; the bytes are read in the query's transaction.
    ISC_QUAD id = readAs<ISC_QUAD>(data(c));
    return fb::call([&](fb::Status *st) {
        QByteArray bytes;
        fb::Ptr<Firebird::IBlob> blob(m_database.attachment()->openBlob(st, m_transaction->handle(), &id, 0, nullptr));
        char segment[blobSegment];
        unsigned length = 0;
        for (;;) {
            // RESULT_SEGMENT means the segment was longer than the buffer and the rest comes with
            // the next call; both results carry bytes, and any other result stops the loop.
            const int result = blob->getSegment(st, sizeof segment, segment, &length);
            if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            bytes.append(segment, length);
        }
        // Closing the blob frees it in the engine, so the pointer only lets go of it.
        blob->close(st);
        (void)blob.release();
        return bytes;
    });
}

}
