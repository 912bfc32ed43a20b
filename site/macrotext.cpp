#include "macrotext.h"

namespace corvanta::site {

qsizetype IndexOfCaseBlind(QStringView text, QStringView pattern, qsizetype from)
{
    if (pattern.isEmpty())
        return -1;
    const QChar first = pattern[0];
    // Every macro begins with "%", which has no other case: a plain search for it is far faster
    // than a case-blind search for the whole pattern, and only its hits need comparing.
    if (first.toLower() != first.toUpper() || first.toCaseFolded() != first)
        return text.indexOf(pattern, from, Qt::CaseInsensitive);
    const qsizetype n = pattern.size();
    for (qsizetype at = text.indexOf(first, from); at >= 0 && at + n <= text.size(); at = text.indexOf(first, at + 1)) {
        if (text.mid(at, n).compare(pattern, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

void ReplaceText(QString &text, const QString &pattern, const QString &value, qsizetype from)
{
    qsizetype at = IndexOfCaseBlind(text, pattern, from);
    if (at < 0)
        return;
    QString result;
    result.reserve(text.size() + value.size());
    qsizetype done = 0;
    while (at >= 0) {
        result += QStringView(text).mid(done, at - done);
        result += value;
        done = at + pattern.size();
        at = IndexOfCaseBlind(text, pattern, done);
    }
    result += QStringView(text).mid(done);
    text = std::move(result);
}

QString Trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TPlaceholderIndex::TPlaceholderIndex(const QString &text, qsizetype longestPlaceholder)
    : m_longestInner(longestPlaceholder - 2)
{
    Rebuild(text);
}

void TPlaceholderIndex::Rebuild(const QString &text)
{
    m_exact.clear();
    m_folded.clear();
    qsizetype previous = text.indexOf(u'%');
    while (previous >= 0) {
        const qsizetype next = text.indexOf(u'%', previous + 1);
        if (next < 0)
            break;
        if (next - previous - 1 <= m_longestInner) {
            const QString inner = text.mid(previous + 1, next - previous - 1);
            m_folded.insert(inner.toCaseFolded());
            m_exact.insert(inner);
        }
        previous = next;
    }
}

bool TPlaceholderIndex::Contains(const QString &text, const QString &placeholder, Qt::CaseSensitivity cs) const
{
    if (placeholder.size() < 2 || !placeholder.startsWith(u'%') || !placeholder.endsWith(u'%'))
        return text.contains(placeholder, cs);
    const QString inner = placeholder.mid(1, placeholder.size() - 2);
    if (inner.contains(u'%') || inner.size() > m_longestInner)
        return text.contains(placeholder, cs);
    return cs == Qt::CaseSensitive ? m_exact.contains(inner) : m_folded.contains(inner.toCaseFolded());
}

}
