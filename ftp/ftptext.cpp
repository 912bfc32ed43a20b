/*
 * Builds user-visible texts: DriftwayText reads a UTF-8 string, FormatText fills placeholders in
 * one scan of the pattern, and DriftwayFormat chains the two.
 */
#include "ftp/ftptext.h"

namespace corvanta::ftp {

QString DriftwayText(const char *text)
{
    return QString::fromUtf8(text);
}

QString FormatText(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A '%' at the very end has nothing after it and is copied as it is.
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < pattern.size() && pattern[j].isDigit())
            ++j;
        qsizetype index = next;
        // "%2:s" uses argument 2, and a following plain "%s" then takes argument 3.
        if (j > i + 1 && j < pattern.size() && pattern[j] == u':') {
            index = pattern.mid(i + 1, j - i - 1).toInt();
            ++j;
        } else if (j > i + 1) {
            // In "%5s" the scan goes back to the '5', which is no 's' or 'd', so the '%' and the
            // digits are copied literally.
            j = i + 1; // digits without a colon are no index
        }
        if (j < pattern.size() && (pattern[j] == u's' || pattern[j] == u'd') && index < args.size()) {
            out += args[index];
            next = index + 1;
            i = j;
        } else {
            // An unknown letter or a missing argument keeps the '%'; the characters after it are
            // copied on later passes.
            out += c;
        }
    }
    return out;
}

QString DriftwayFormat(const char *pattern, const QStringList &args)
{
    return FormatText(DriftwayText(pattern), args);
}

}
