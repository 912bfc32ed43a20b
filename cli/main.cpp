/*
 * Entry point of the command-line tool. It drops the program name, takes the first argument as the
 * command word, looks that word up in the command table and runs the matching handler with the
 * remaining arguments. It exits with 2 for usage problems (no command, an unknown command, or a
 * handler throwing UsageError), with 1 for any other std::exception, and otherwise with whatever
 * the handler returns.
 */
#include "commands.h"
#include "db/fbdatabase.h"
#include "options.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

using namespace corvanta::cli;

namespace {

// Prints every command's usage line. The returned 2 is the usage-error exit status, which callers
// return directly.
int usage(QTextStream &out)
{
    out << "usage: corvanta-cli COMMAND [OPTIONS]\n\ncommands:\n";
    for (const CommandInfo &c : commands())
        out << "  " << c.usage << "\n";
    return 2;
}

int run(const QCoreApplication &app)
{
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    // takeFirst removes the command word, so the handler sees only its own options.
    const QString name = args.takeFirst();
    for (const CommandInfo &c : commands()) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const UsageError &e) {
            err << "corvanta-cli " << name << ": " << e.what() << "\nusage: corvanta-cli " << c.usage << "\n";
            return 2;
        } catch (const std::exception &e) {
            err << "corvanta-cli " << name << ": " << e.what() << "\n";
            return 1;
        }
    }
    err << "corvanta-cli: unknown command \"" << name << "\"\n";
    return usage(err);
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both names are set before any command runs, so anything a command derives from them already
    // sees these values.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessivon"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvanta"));
    corvanta::db::ExitProcess(run(app));
}
