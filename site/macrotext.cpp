#include "macrotext.h"

#include <QHash>

#include <algorithm>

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

namespace {

// "%name%" with no "%" inside: the placeholders the one pass handles.
bool isPlainPlaceholder(const QString &placeholder)
{
    return placeholder.size() > 2 && placeholder.startsWith(u'%') && placeholder.endsWith(u'%')
        && placeholder.indexOf(u'%', 1) == placeholder.size() - 1;
}

TReplaced replaceOneByOne(const QString &text, const QList<TReplacement> &steps, const TLeftEvent &onLeft)
{
    TReplaced result{text, QList<bool>(steps.size(), false)};
    QString &working = result.Text;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const TReplacement &step = steps[k];
        const bool occurs = step.TestExact || step.ReplaceExact ? working.contains(step.Placeholder)
                                                                 : IndexOfCaseBlind(working, step.Placeholder) >= 0;
        if (!occurs)
            continue;
        result.Ran[k] = true;
        const QString value = step.MakeValue ? step.MakeValue() : step.Value;
        if (step.ReplaceExact)
            working.replace(step.Placeholder, value);
        else
            ReplaceText(working, step.Placeholder, value);
        const qsizetype left = step.ReportLeft && onLeft ? working.indexOf(step.Placeholder) : -1;
        if (left >= 0)
            onLeft(step.Placeholder, left + 1);
    }
    return result;
}

// Runs the steps in one pass over "%name%" placeholders. A placeholder can only stand between two
// neighbouring percent signs, so the text's pairs of neighbouring "%" are all that can match.
// Running the steps one by one differs from that only where a replaced placeholder shares a "%"
// with another match, or where a value and the text beside it join into a new pair that some
// placeholder could match; both are checked, and such a text is left to the one-by-one run.
class OnePassReplacer
{
public:
    explicit OnePassReplacer(const QList<TReplacement> &steps)
        : m_steps(steps), m_ran(steps.size(), false), m_used(steps.size(), false), m_values(steps.size()),
          m_valuePercents(steps.size()), m_expanded(steps.size())
    {
        for (qsizetype k = 0; k < steps.size(); ++k) {
            const QString &placeholder = steps[k].Placeholder;
            if (!isPlainPlaceholder(placeholder)) {
                m_usable = false;
                return;
            }
            m_longest = qMax(m_longest, placeholder.size() - 2);
            m_stepsByFold[innerOf(placeholder).toCaseFolded()].append(k);
        }
    }

    std::optional<TReplaced> Run(const QString &text, bool reportLeft)
    {
        if (!m_usable)
            return std::nullopt;
        if (m_steps.isEmpty())
            return TReplaced{text, {}};
        const Percents percents = percentSigns(text);
        decideWhichRun(text, percents);
        for (qsizetype k = 0; k < m_steps.size(); ++k) {
            // A step whose value holds its own placeholder leaves it behind: say where, one by one.
            if (reportLeft && m_ran[k] && m_steps[k].ReportLeft && value(k).contains(m_steps[k].Placeholder))
                return std::nullopt;
        }
        if (!m_ran.contains(true))
            return TReplaced{text, m_ran};
        std::optional<QString> out = expand(text, percents, 0, true);
        if (!out)
            return std::nullopt;
        return TReplaced{std::move(*out), m_used};
    }

private:
    using Counts = QHash<QString, QHash<QString, qint64>>; // folded inner -> exact inner -> pairs
    using Percents = QList<qsizetype>;

    // Where the "%" signs of a text stand: found once, for counting and for building.
    static Percents percentSigns(QStringView text)
    {
        Percents at;
        for (qsizetype p = text.indexOf(u'%'); p >= 0; p = text.indexOf(u'%', p + 1))
            at.append(p);
        return at;
    }

    const QString &value(qsizetype k)
    {
        if (!m_steps[k].MakeValue)
            return m_steps[k].Value;
        if (!m_values[k])
            m_values[k] = m_steps[k].MakeValue();
        return *m_values[k];
    }

    const Percents &valuePercents(qsizetype k)
    {
        if (!m_valuePercents[k])
            m_valuePercents[k] = percentSigns(value(k));
        return *m_valuePercents[k];
    }

    static QString innerOf(const QString &placeholder) { return placeholder.mid(1, placeholder.size() - 2); }

    // Counts, for every pair of neighbouring "%" that some step's placeholder matches without
    // regard to case, how often its inner text occurs, `times` times over.
    void countPairs(QStringView text, const Percents &percents, qint64 times, Counts &counts) const
    {
        constexpr qint64 plenty = qint64(1) << 40;
        for (qsizetype i = 0; i + 1 < percents.size(); ++i) {
            const qsizetype p = percents[i];
            const qsizetype q = percents[i + 1];
            if (q - p - 1 < 1 || q - p - 1 > m_longest)
                continue;
            const QString inner = text.mid(p + 1, q - p - 1).toString();
            QString folded = inner.toCaseFolded();
            if (!m_stepsByFold.contains(folded))
                continue;
            qint64 &count = counts[std::move(folded)][inner];
            count = qMin(plenty, count + times);
        }
    }

    // Which steps run. One that replaces without regard to case and runs whenever its placeholder
    // occurs changes nothing when it does not, so it may count as run; only the steps that look
    // at letter case need to follow how often each placeholder occurs as the steps run.
    void decideWhichRun(const QString &text, const Percents &percents)
    {
        const bool caseMatters = std::any_of(m_steps.begin(), m_steps.end(),
                                             [](const TReplacement &s) { return s.TestExact || s.ReplaceExact; });
        if (!caseMatters) {
            m_ran.fill(true);
            return;
        }
        Counts counts;
        countPairs(text, percents, 1, counts);
        for (qsizetype k = 0; k < m_steps.size(); ++k) {
            const TReplacement &step = m_steps[k];
            const QString inner = innerOf(step.Placeholder);
            const auto group = counts.find(inner.toCaseFolded());
            if (group == counts.end())
                continue;
            qint64 replaced = 0;
            if (step.ReplaceExact) {
                replaced = group->take(inner);
            } else if (!step.TestExact || group->value(inner) > 0) {
                for (const qint64 n : std::as_const(*group))
                    replaced += n;
                group->clear();
            }
            m_ran[k] = replaced > 0;
            if (m_ran[k])
                countPairs(value(k), valuePercents(k), replaced, counts);
        }
    }

    // The first step from `level` on that ran and matches this pair's inner text; -1 for none.
    qsizetype stepFor(QStringView inner, qsizetype level) const
    {
        const QString exact = inner.toString();
        const auto steps = m_stepsByFold.constFind(exact.toCaseFolded());
        if (steps == m_stepsByFold.constEnd())
            return -1;
        for (const qsizetype k : *steps) {
            if (k >= level && m_ran[k] && (!m_steps[k].ReplaceExact || innerOf(m_steps[k].Placeholder) == exact))
                return k;
        }
        return -1;
    }

    bool isPlaceholderInner(QStringView text) const
    {
        return text.size() <= m_longest && m_stepsByFold.contains(text.toString().toCaseFolded());
    }

    // Whether some placeholder's inner text holds these two pieces joined, so that a pair holding
    // them could match. Pieces too long together are never joined.
    bool couldBePart(QStringView left, QStringView right) const
    {
        if (left.size() + right.size() > m_longest)
            return false;
        QString piece = left.toString();
        piece += right;
        for (auto it = m_stepsByFold.keyBegin(); it != m_stepsByFold.keyEnd(); ++it) {
            if (it->contains(piece, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    // The pair (p, q) of `text` is to be replaced by `value`; previous and next are the "%" before
    // and after it in the text (-1 for none). Outside the outermost text a stretch without a "%"
    // joins the text around the value, so it is checked as well.
    bool safeToReplace(QStringView text, qsizetype previous, qsizetype p, qsizetype q, qsizetype next, bool outermost,
                       QStringView value) const
    {
        if (previous >= 0 || !outermost) {
            const QStringView before = text.mid(previous + 1, p - previous - 1);
            const qsizetype first = value.indexOf(u'%');
            if ((previous >= 0 && isPlaceholderInner(before)) || couldBePart(before, value.left(first < 0 ? value.size() : first)))
                return false;
        }
        if (next >= 0 || !outermost) {
            const QStringView after = next >= 0 ? text.mid(q + 1, next - q - 1) : text.mid(q + 1);
            if ((next >= 0 && isPlaceholderInner(after)) || couldBePart(value.mid(value.lastIndexOf(u'%') + 1), after))
                return false;
        }
        return true;
    }

    // The value of step k with the later steps run on it, built once.
    const QString *expanded(qsizetype k)
    {
        if (!m_expanded[k]) {
            std::optional<QString> out = expand(value(k), valuePercents(k), k + 1, false);
            if (!out)
                return nullptr;
            m_expanded[k] = std::move(*out);
        }
        return &*m_expanded[k];
    }

    // The text with the placeholders of the steps from `level` on replaced, the text itself (not
    // copied) when it holds none; none when the one-pass result could differ from the one-by-one
    // run.
    std::optional<QString> expand(const QString &text, const Percents &percents, qsizetype level, bool outermost)
    {
        const QStringView view(text);
        QString out;
        qsizetype copied = 0;
        qsizetype previous = -1;
        for (qsizetype i = 0; i + 1 < percents.size();) {
            const qsizetype p = percents[i];
            const qsizetype q = percents[i + 1];
            const qsizetype k = q - p - 1 <= m_longest ? stepFor(view.mid(p + 1, q - p - 1), level) : -1;
            if (k < 0) {
                previous = p;
                ++i;
                continue;
            }
            const qsizetype next = i + 2 < percents.size() ? percents[i + 2] : -1;
            if (!safeToReplace(view, previous, p, q, next, outermost, value(k)))
                return std::nullopt;
            const QString *value = expanded(k);
            if (!value)
                return std::nullopt;
            m_used[k] = true;
            if (copied == 0)
                out.reserve(text.size() + value->size());
            out += view.mid(copied, p - copied);
            out += *value;
            copied = q + 1;
            previous = q;
            i += 2;
        }
        if (copied == 0)
            return text;
        out += view.mid(copied);
        return out;
    }

    const QList<TReplacement> &m_steps;
    bool m_usable = true;
    qsizetype m_longest = 0;
    QHash<QString, QList<qsizetype>> m_stepsByFold;
    QList<bool> m_ran;  // may run (a case-blind step is taken to run; it changes nothing if absent)
    QList<bool> m_used; // replaced something
    QList<std::optional<QString>> m_values; // made once, for the steps that make theirs
    QList<std::optional<Percents>> m_valuePercents;
    QList<std::optional<QString>> m_expanded;
};

}

std::optional<TReplaced> ReplaceInOnePass(const QString &text, const QList<TReplacement> &steps, bool reportLeft)
{
    return OnePassReplacer(steps).Run(text, reportLeft);
}

// A step whose placeholder is not "%name%" runs one by one, and the steps between such steps in
// one pass each, so that one odd name (an image "50%off.png") leaves the other steps their pass.
TReplaced ReplaceInOrder(const QString &text, const QList<TReplacement> &steps, const TLeftEvent &onLeft)
{
    TReplaced result{text, {}};
    result.Ran.reserve(steps.size());
    for (qsizetype from = 0; from < steps.size();) {
        const bool plain = isPlainPlaceholder(steps[from].Placeholder);
        qsizetype to = from + 1;
        while (to < steps.size() && isPlainPlaceholder(steps[to].Placeholder) == plain)
            ++to;
        const QList<TReplacement> group = steps.mid(from, to - from);
        std::optional<TReplaced> done = plain ? ReplaceInOnePass(result.Text, group, bool(onLeft)) : std::nullopt;
        if (!done)
            done = replaceOneByOne(result.Text, group, onLeft);
        result.Text = std::move(done->Text);
        result.Ran += done->Ran;
        from = to;
    }
    return result;
}

}
