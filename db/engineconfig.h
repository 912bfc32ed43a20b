#pragma once

#include <QString>

namespace corvanta::db {

// The engine's own configuration folder in the data folder: the system engine's files linked
// in, and a firebird.conf that runs the embedded engine in SuperClassic mode, so that several
// processes (the desktop program and corvanta-cli) open one database file at once. The
// system's configuration is left as it is (its default mode opens a file exclusively).
QString EngineConfigFolder();

// Makes the folder when needed and points the client library at it (the environment variable
// FIREBIRD). Must run before the library reads its configuration: the first use of the engine.
void UseSharedEngineConfig();

}
