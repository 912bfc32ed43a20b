/*
 * Opens the program's database at start, first offering through the injected dialogs to create a
 * missing file. A missing file is created empty or, on request, filled with the sample project
 * over a short-lived data module. A new module then connects and selects the first project. Any
 * Error on the way is shown as a message and turns into nullptr.
 */
#include "startup.h"

#include "common/error.h"
#include "db/corvantadm.h"
#include "db/sampleproject.h"
#include "db/schema.h"
#include "dialogs.h"

#include <QFileInfo>

namespace corvanta::app {

namespace {

// The values follow the order of the buttons passed to choice: 0 is with the sample, 1 is empty,
// and Quit (2) or any other return value means no database.
enum Choice { withSample, empty };

// False when the user would rather not have a database made.
bool createMissing(IDialogs &dialogs, const QString &databaseFile)
{
    const int choice = dialogs.choice(
        QStringLiteral("Corvanta"),
        QStringLiteral("The database %1 does not exist yet.\n\nCreate it with the sample project, or empty?")
            .arg(databaseFile),
        {QStringLiteral("Create with sample project"), QStringLiteral("Create empty"), QStringLiteral("Quit")});
    if (choice != withSample && choice != empty)
        return false;
    db::CreateDatabase(databaseFile);
    if (choice == withSample) {
        // The sample project is written through its own module, destroyed at the end of this block
        // before OpenDataModule opens the file again.
        db::TDataMod dm(databaseFile);
        dm.Connect();
        db::CreateSampleProject(dm);
    }
    return true;
}

}

std::unique_ptr<db::TDataMod> OpenDataModule(IDialogs &dialogs, const QString &databaseFile)
{
    try {
        if (!QFileInfo::exists(databaseFile) && !createMissing(dialogs, databaseFile))
            return nullptr;
        auto dm = std::make_unique<db::TDataMod>(databaseFile);
        dm->Connect();
        dm->SelectFirstProject();
        return dm;
    } catch (const Error &e) {
        dialogs.message(MessageKind::Error, QStringLiteral("Corvanta"), e.message());
    }
    return nullptr;
}

}
