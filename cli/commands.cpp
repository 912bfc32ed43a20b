/*
 * Holds the table of subcommands the command-line front end knows. Each entry pairs the word typed
 * after the program name with a one-line usage text and the function that runs it. The table is
 * built once, on first call, as a function-local static and is handed out by reference, so callers
 * loop over it without copying. Its order is the order in which the usage listing prints the
 * commands.
 */
#include "commands.h"

namespace corvanta::cli {

// Each handler gets the arguments that follow the command word and returns the process's exit
// status, which the dispatcher passes on unchanged.
int initDb(const QStringList &args);
int check(const QStringList &args);
int build(const QStringList &args);
int convertRtf(const QStringList &args);
int backup(const QStringList &args);
int restore(const QStringList &args);
int upload(const QStringList &args);
int sync(const QStringList &args);
int publish(const QStringList &args);

const QList<CommandInfo> &commands()
{
    // Names should be unique, because the dispatcher runs the first entry whose name matches. Each
    // usage text begins with the command's own syntax, since the error path prints it straight
    // after the word "usage:" and the program name.
    static const QList<CommandInfo> list = {
        {"init-db", "init-db [--database PATH] [--sample]   create the content database", initDb},
        {"check", "check [--database PATH] [--project NAME|ID]   load a project and report what it holds", check},
        {"build", "build [--database PATH] [--project NAME|ID] [--output DIR]   build a project's site", build},
        {"convert", "convert [--doctype NAME] [--fragment] [--plain] [FILE]   convert RTF to HTML on standard output",
         convertRtf},
        {"backup", "backup [--database PATH]   save a backup of the database in the backup folder; prints the backup file",
         backup},
        {"restore", "restore FILE.fbk   restore a backup into a new database file beside it; prints that file", restore},
        {"upload",
         "upload [--database PATH] [--project NAME|ID] [--server HOST[:PORT]] [--user NAME] [--password-file FILE] "
         "[--folder DIR] [--passive] [--all] [--dry-run]   upload the files changed since the last upload",
         upload},
        {"sync",
         "sync [upload's options] [--delete] [--max-deletes N] [--size-only] [--dry-run]   "
         "make the remote folder match the output folder",
         sync},
        {"publish",
         "publish [upload's options] [--sync [--delete] [--max-deletes N] [--size-only]]   build, then upload or sync",
         publish},
    };
    return list;
}

}
