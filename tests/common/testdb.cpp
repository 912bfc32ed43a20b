#include "common/testdb.h"

#include "db/schema.h"

namespace corvanta::test {

TestDatabase::TestDatabase() : m_path(m_dir.path(QStringLiteral("test.fdb")))
{
    db::CreateDatabase(m_path);
    reconnect();
}

void TestDatabase::reconnect()
{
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

}
