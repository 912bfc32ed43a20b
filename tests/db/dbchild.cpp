// A second process for the database tests: writes projects into a database file, each in its
// own committed transaction, and prints "saved ID" after each commit.
//   dbchild PATH FIRST COUNT [wait]   with "wait" it then waits to be killed.

#include "db/corvantadm.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace corvanta::db;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    TDataMod dm(args[1]);
    dm.Connect();
    const int first = args[2].toInt();
    const int count = args[3].toInt();
    for (int id = first; id < first + count; ++id) {
        FbTransaction write(dm.IBDBCorvanta);
        auto insert = dm.NewQuery(QStringLiteral("insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME) values (:ID, :NAME)"),
                                  write);
        insert->setParam(QStringLiteral("ID"), id);
        insert->setParam(QStringLiteral("NAME"), QStringLiteral("Child %1 ✓").arg(id));
        insert->execute();
        write.commit();
        std::printf("saved %d\n", id);
        std::fflush(stdout);
    }
    while (args.size() > 4 && args[4] == QLatin1String("wait"))
        QThread::sleep(1);
    return 0;
}
