/*
 * Passes a message to OnLog only when its level reaches LogLevel and both a handler and an owner
 * are set.
 */
#include "ftp/ftpsimplelogger.h"

namespace corvanta::ftp {

void TLogger::Log(TLogLevel level, const QString &text) const
{
    if (level < LogLevel || !OnLog || !m_owner)
        return;
    OnLog(m_owner, level, text);
}

}
