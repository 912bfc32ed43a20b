#pragma once

namespace corvanta::app {

// Makes SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the terminal) close the windows
// as the user would, so that the program ends through its own close path. Must run before the
// database is opened: the embedded engine installs handlers of its own that only shut the
// engine down and leave the program running, unless the program already has one.
void CloseWindowsOnTermination();

}
