#pragma once

#include <QString>

class QSettings;

namespace corvanta::app {

class IDialogs;

// A confirmation the user can silence; its answer lives under "2.0/DSA/<name>/".
struct DsaEntry
{
    int id;
    const char *name;
};

inline constexpr DsaEntry DsaBackup{0, "DSABackup"};
inline constexpr DsaEntry DsaRestore{1, "DSARestore"};

// Asks "Confirm" with the text unless an OK was remembered for the entry; true for OK. Only an
// OK with the box ticked is remembered: a remembered Cancel would disable the command for good,
// so a stored Cancel (from an older version) is ignored and the question is asked again.
bool ConfirmDontShowAgain(IDialogs &dialogs, QSettings &settings, const DsaEntry &entry, const QString &text);

}
