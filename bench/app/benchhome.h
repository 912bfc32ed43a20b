#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace corvanta::bench {

// Points the program's data and settings at a temporary home, so a benchmark never touches the
// user's own, and draws offscreen unless a display platform was chosen.
inline void UseTemporaryHome(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}
