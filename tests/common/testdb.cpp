/*
 * Builds a fresh database file in a temporary folder, opens a data module on it, and runs single
 * statements in their own committed transaction. It also counts rows and starts an outside isql-fb
 * process that keeps a file open. The TestDatabase constructor reads the folder's path, which
 * works because the folder member is declared, and so built, before the path.
 */
#include "common/testdb.h"

#include "db/schema.h"

#include <QProcessEnvironment>

namespace corvanta::test {

TestDatabase::TestDatabase() : m_path(m_dir.path(QStringLiteral("test.fdb")))
{
    db::CreateDatabase(m_path);
    reconnect();
}

void TestDatabase::reconnect()
{
    // The old module is dropped first, so that its connection closes before the new one opens the
    // same file.
    m_dm.reset();
    m_dm = std::make_unique<db::TDataMod>(m_path);
    m_dm->Connect();
}

void TestDatabase::exec(const QString &sql, const QVariantMap &params)
{
    db::FbTransaction write(m_dm->IBDBCorvanta);
    auto query = m_dm->NewQuery(sql, write);
    for (auto it = params.begin(); it != params.end(); ++it)
        query->setParam(it.key(), it.value());
    query->execute();
    write.commit();
}

int CountRows(db::TDataMod &dm, const QString &sql)
{
    auto q = dm.NewQuery(sql);
    q->open();
    q->next();
    return q->asInt(0);
}

ExclusiveHolder::ExclusiveHolder(const QString &path)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping FIREBIRD lets isql-fb use the system's own configuration.
    env.remove(QStringLiteral("FIREBIRD"));
    m_isql.setProcessEnvironment(env);
    m_isql.start(QStringLiteral("isql-fb"), {"-user", "SYSDBA", "-password", "plumtrove", "-q", path});
    if (!m_isql.waitForStarted())
        return;
    m_isql.write("select 'held' from rdb$database;\n");
    QByteArray output;
    // Reads until the answer arrives or twenty seconds pass without new output; holding is true
    // only when the query's answer came back.
    while (!output.contains("held") && m_isql.waitForReadyRead(20000))
        output += m_isql.readAllStandardOutput();
    m_holding = output.contains("held");
}

ExclusiveHolder::~ExclusiveHolder()
{
    release();
}

bool ExclusiveHolder::release()
{
    if (m_isql.state() != QProcess::NotRunning) {
        // Ending the session and closing input lets isql-fb exit; the return value reports whether
        // it did.
        m_isql.write("quit;\n");
        m_isql.closeWriteChannel();
        m_isql.waitForFinished();
    }
    return m_isql.state() == QProcess::NotRunning;
}

}
