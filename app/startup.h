#pragma once

#include <QString>

#include <memory>

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::app {

class IDialogs;

// The data module of the start, connected, with the first project current. A missing database
// file is offered to be created, empty or with the sample project. Returns nullptr when the
// user declined or the database cannot be opened; the reason has then been shown.
std::unique_ptr<db::TDataMod> OpenDataModule(IDialogs &dialogs, const QString &databaseFile);

}
