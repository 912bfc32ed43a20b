// corvanta: the desktop program.

#include "application.h"
#include "corvantamainfrm.h"
#include "db/corvantadm.h"
#include "dialogs.h"
#include "singleinstance.h"
#include "startup.h"
#include "termination.h"
#include "tabregistry.h"

#include <QTextStream>

using namespace corvanta;

namespace {

int run(app::Application &application)
{
    app::SingleInstance instance(QCoreApplication::applicationFilePath());
    if (instance.activateRunning())
        return 0;
    if (!instance.listen())
        QTextStream(stderr) << "Corvanta: later starts will not find this one: " << instance.errorString() << "\n";

    app::CloseWindowsOnTermination();
    app::QtDialogs dialogs;
    application.setDialogs(&dialogs);
    std::unique_ptr<db::TDataMod> dm = app::OpenDataModule(dialogs, db::TDataMod::DatabaseFile());
    if (!dm)
        return 1;

    app::TMainForm window(*dm, dialogs, app::RegisteredTabs());
    dialogs.setParent(&window);
    QObject::connect(&instance, &app::SingleInstance::activationRequested, &window, &app::TMainForm::BringToFront);
    window.show();
    return application.exec();
}

}

int main(int argc, char **argv)
{
    app::Application application(argc, argv);
    // Every connection is closed by now; the engine is not unloaded, since a thread it started
    // for a backup or restore may outlive its unloading.
    db::ExitProcess(run(application));
}
