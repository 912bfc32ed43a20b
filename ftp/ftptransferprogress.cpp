/*
 * Tracks a position against a maximum and calls the handler on each change of position. From the
 * bytes done since Start, it works out percentage, speed and remaining time.
 */
#include "ftp/ftptransferprogress.h"

#include <chrono>
#include <cmath>

namespace corvanta::ftp {

namespace {

qint64 divideUp(qint64 a, qint64 b)
{
    // Rounds up for a positive remainder: 7 over 2 gives 4.
    return a / b + (a % b > 0 ? 1 : 0);
}

}

quint32 TProgressIndicator::SteadyTicks()
{
    using namespace std::chrono;
    // Cut to 32 bits; elapsed times come from unsigned subtraction, which stays correct across one
    // wrap.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TProgressIndicator::SetPosition(qint64 position)
{
    if (position == m_position)
        return;
    m_position = position;
    if (m_onProgress)
        m_onProgress(this, m_position, m_maximum);
}

void TProgressIndicator::SetMaximum(qint64 maximum)
{
    m_maximum = maximum;
    // A new maximum restarts the position without calling the handler.
    m_position = 0;
}

void TProgressIndicator::Start()
{
    Reset();
    m_startTicks = Ticks();
}

void TProgressIndicator::GetStats(qint64 done, TProgressStats &stats)
{
    stats = TProgressStats{};
    const quint32 elapsed = Ticks() - m_startTicks;
    if (elapsed > 0 && m_maximum > 0) {
        const qint64 perMs = divideUp(done, elapsed);
        // Bytes per second plus one, so the division below never divides by zero: 5000 bytes in 2
        // ms give 2500 per ms and 2500001 per second.
        const qint64 rate = perMs * 1000 + 1;
        stats.Percent = int(qMin<qint64>(100, divideUp(done * 100, m_maximum)));
        stats.Speed = std::round(double(rate) / 1024 * 10000) / 10000;
        // Seconds left divided by 86400 give a fraction of a day.
        stats.Remaining = double(qMax<qint64>(0, divideUp(m_maximum - done, rate))) / 86400;
        // Changed is only set for a percentage above 0 that differs from the one last reported.
        stats.Changed = stats.Percent > 0 && stats.Percent != m_lastPercent;
        m_lastPercent = stats.Percent;
    }
}

}
