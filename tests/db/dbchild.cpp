// A second process for the database tests: saves new projects through the project cache, one
// at a time, and prints "saved ID" after each save.
//   dbchild PATH FIRST COUNT [wait]   names them "Child FIRST" and on; with "wait" it then
//                                      waits to be killed.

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
    for (int n = first; n < first + count; ++n) {
        dm.CdsProject.Insert();
        dm.CdsProject.SetFieldValue(QStringLiteral("PROJECT_NAME"), QStringLiteral("Child %1 ✓").arg(n));
        if (!dm.CdsProject.Post())
            return 1;
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
    while (args.size() > 4 && args[4] == QLatin1String("wait"))
        QThread::sleep(1);
    return 0;
}
