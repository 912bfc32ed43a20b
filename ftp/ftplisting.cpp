/*
 * Turns single lines of FTP directory listings into FtpListEntry values. MLSD lines are split into
 * "fact=value" pairs. LIST lines are tried against a Unix "ls -l" pattern first, then a DOS/IIS
 * one, and each match is decoded by its own helper. Every parser ends in nonEmpty, so a result
 * without a name gives nothing. MlsdDirUnique reads the "cdir" line apart from ParseMlsdLine,
 * which drops it, so a caller can still recognise the listed directory itself.
 */
#include "ftp/ftplisting.h"

#include <QRegularExpression>

namespace corvanta::ftp {

namespace {

std::optional<FtpListEntry> nonEmpty(FtpListEntry entry)
{
    // A parse that found no name counts as no entry at all.
    if (entry.Name.isEmpty())
        return std::nullopt;
    return entry;
}

int monthNumber(const QString &name)
{
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    // indexOf gives -1 for an unknown name, which makes month 0 and the date invalid; "Mar" is
    // index 2, so month 3.
    return int(months.indexOf(name.toLower())) + 1;
}

std::optional<FtpListEntry> parseUnix(const QRegularExpressionMatch &m, const QDateTime &now)
{
    FtpListEntry e;
    // The pattern only admits one of "-dlcbps" here; anything but 'd' or 'l' counts as a plain
    // file.
    const QChar kind = m.captured(1)[0];
    e.Type = kind == u'd' ? FtpListEntry::Directory
             : kind == u'l' ? FtpListEntry::Link
                            : FtpListEntry::File;
    e.Size = m.captured(2).toLongLong();
    const int month = monthNumber(m.captured(3));
    const int day = m.captured(4).toInt();
    const QString timeOrYear = m.captured(5);
    if (timeOrYear.contains(u':')) {
        // Pads "9:05" to "09:05" so that the two-digit "HH:mm" format accepts it.
        const QTime time = QTime::fromString(timeOrYear.rightJustified(5, u'0'), QStringLiteral("HH:mm"));
        // The year comes from now. With now in January, "Dec 20 10:00" first becomes December of
        // this year; that lies ahead, so it moves to last year.
        QDateTime dt(QDate(now.date().year(), month, day), time);
        // "ls" leaves the year out for the last six months; a date ahead of now is last year's
        if (dt.isValid() && dt > now.addDays(1))
            dt = QDateTime(QDate(now.date().year() - 1, month, day), time);
        e.Modified = dt;
    } else {
        // The year form carries no time of day, so midnight is used.
        e.Modified = QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0));
    }
    e.Name = m.captured(6);
    if (e.Type == FtpListEntry::Link) {
        // "lib -> usr/lib/" gives the name "lib" and the target "usr/lib/"; the trailing slash
        // then makes it a LinkDirectory.
        const qsizetype arrow = e.Name.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0) {
            e.LinkTarget = e.Name.mid(arrow + 4);
            e.Name.truncate(arrow);
        }
        if (e.LinkTarget.endsWith(u'/'))
            e.Type = FtpListEntry::LinkDirectory;
    }
    return nonEmpty(e);
}

std::optional<FtpListEntry> parseDos(const QRegularExpressionMatch &m)
{
    FtpListEntry e;
    int year = m.captured(3).toInt();
    // Two-digit years below 70 go to the 2000s, the rest to the 1900s: "05" gives 2005, "98" gives
    // 1998.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toLower();
    // 3 PM becomes 15, 12 PM stays 12, and 12 AM becomes 0; without AM or PM the hour is taken as
    // given.
    if (ampm == u"pm" && hour < 12)
        hour += 12;
    else if (ampm == u"am" && hour == 12)
        hour = 0;
    e.Modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                           QTime(hour, m.captured(5).toInt()));
    // A "<DIR>" entry keeps Size at -1; otherwise the column is the size in bytes.
    if (m.captured(7).compare(u"<DIR>", Qt::CaseInsensitive) == 0)
        e.Type = FtpListEntry::Directory;
    else
        e.Size = m.captured(7).toLongLong();
    e.Name = m.captured(8);
    return nonEmpty(e);
}

// An MLSD time, "YYYYMMDDHHMMSS" in UTC with optional fractions. Read by hand: a format
// parse per entry was the larger part of reading a long listing.
QDateTime mlsdTime(QStringView value)
{
    // A value shorter than 14 characters or with a non-digit among them gives an invalid time,
    // meaning "no time". Characters past the 14th, such as fractions, are ignored.
    if (value.size() < 14)
        return {};
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        if (value[i] < u'0' || value[i] > u'9')
            return {};
        digits[i] = value[i].unicode() - u'0';
    }
    const auto number = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + digits[i];
        return n;
    };
    // number(0, 4) reads digits 0 to 3 as the year; number(8, 2) reads digits 8 and 9 as the hour.
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

}

std::optional<FtpListEntry> ParseMlsdLine(const QString &line)
{
    // Only the first blank separates the facts from the name, so a name may contain blanks; a line
    // without any blank gives nothing.
    const qsizetype space = line.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    FtpListEntry e;
    e.Name = line.mid(space + 1);
    bool typed = false;
    // Views, not copies: a listing has thousands of these lines.
    for (const QStringView fact : QStringView(line).left(space).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(u'=');
        // Facts without '=' or with an empty key are skipped.
        if (eq <= 0)
            continue;
        const QStringView key = fact.left(eq);
        const QStringView value = fact.mid(eq + 1);
        const auto is = [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        if (is(key, u"type")) {
            // The listed directory and its parent are dropped at once, whatever facts follow.
            if (is(value, u"cdir") || is(value, u"pdir"))
                return std::nullopt;
            typed = true;
            // Type values other than "dir" and the two link forms, such as "file", leave the entry
            // a File.
            if (is(value, u"dir"))
                e.Type = FtpListEntry::Directory;
            else if (value.startsWith(u"os.unix=slink", Qt::CaseInsensitive)
                     || value.startsWith(u"os.unix=symlink", Qt::CaseInsensitive))
                e.Type = FtpListEntry::Link;
        } else if (is(key, u"size")) {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            // An unreadable or negative size leaves Size at -1.
            if (ok && size >= 0)
                e.Size = size;
        } else if (is(key, u"modify")) {
            e.Modified = mlsdTime(value);
        } else if (is(key, u"unique")) {
            e.Unique = value.toString();
        }
    }
    // A line without a type fact gives no entry, even if it has a name.
    if (!typed)
        return std::nullopt;
    return nonEmpty(e);
}

QString MlsdDirUnique(const QString &line)
{
    const qsizetype space = line.indexOf(u' ');
    QString unique;
    bool cdir = false;
    // With no blank, qMax turns -1 into 0, so no facts are read and the result is empty.
    for (const QString &fact : line.left(qMax<qsizetype>(space, 0)).split(u';', Qt::SkipEmptyParts)) {
        if (fact.compare(u"type=cdir", Qt::CaseInsensitive) == 0)
            cdir = true;
        else if (fact.startsWith(u"unique=", Qt::CaseInsensitive))
            unique = fact.mid(7);
    }
    // The unique value only counts when a "type=cdir" fact is present, in either order.
    return cdir ? unique : QString();
}

std::optional<FtpListEntry> ParseListLine(const QString &line, const QDateTime &now)
{
    // A type letter and nine more non-blanks (the permissions), then the fewest fields needed
    // until a number stands before a month name. That number is the size. After it come the day,
    // the time or year, and one blank; the rest, leading blanks included, is the name.
    static const QRegularExpression unix(
        QStringLiteral("^([-dlcbps])\\S{9}\\S*\\s+(?:\\S+\\s+)*?(\\d+)\\s+"
                       "(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\\s+(\\d{1,2})\\s+"
                       "(\\d{1,2}:\\d{2}|\\d{4})\\s(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dos(
        QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*(am|pm)?\\s+"
                       "(<dir>|\\d+)\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // The Unix form is tried first. A line matching neither form, such as "total 12", gives
    // nothing.
    if (const auto m = unix.match(line); m.hasMatch())
        return parseUnix(m, now);
    if (const auto m = dos.match(line); m.hasMatch())
        return parseDos(m);
    return std::nullopt;
}

}
