#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace corvanta {

// The time and the time zone that count as "now". Library code asks a Clock instead of the
// system, so that a test can build under several zones, and at a fixed instant, in one process.
struct Clock
{
    std::function<QDateTime()> utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    QTimeZone zone = QTimeZone::systemTimeZone();

    // Now as wall-clock time in the clock's zone, carrying that zone's offset.
    QDateTime localNow() const { return utcNow().toTimeZone(zone); }

    // A clock that always answers the same instant, for tests and repeatable output.
    static Clock Fixed(const QDateTime &utc, const QTimeZone &zone)
    {
        Clock clock;
        clock.utcNow = [utc] { return utc.toUTC(); };
        clock.zone = zone;
        return clock;
    }
};

}
