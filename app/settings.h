#pragma once

#include <QString>

namespace corvanta::app {

// Where the program keeps its settings: QSettings with the organisation "Tessivon" and the
// application "Corvanta" (so ~/.config/Tessivon/Corvanta.conf), every key under "2.0/".
namespace keys {
inline const QString MainFormGeometry = QStringLiteral("2.0/Forms/MainForm/Geometry");
inline const QString ShowTipsOnStartup = QStringLiteral("2.0/Hints/ShowTipsOnStartup");
inline const QString UpdateCheckUrl = QStringLiteral("2.0/UpdateCheck/Url");
// The don't-show-again answers: "2.0/DSA/<entry name>/DSA_State" and ".../LastResult".
inline const QString DsaGroup = QStringLiteral("2.0/DSA/");
}

// Sets the names QSettings and the standard paths use; called once, first thing at start.
void SetApplicationNames();

}
