#pragma once

#include "common/charrefs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvanta::site {

// Where pattern first occurs in text at or after from, compared without regard to letter case;
// -1 when it does not.
qsizetype IndexOfCaseBlind(QStringView text, QStringView pattern, qsizetype from = 0);

// Replaces every occurrence of pattern, compared without regard to letter case, in one
// left-to-right pass (a value holding the pattern is not replaced again). from, when given, is
// where the first occurrence is known to be or earlier.
void ReplaceText(QString &text, const QString &pattern, const QString &value, qsizetype from = 0);

// The text without the characters of code 32 and below (blanks, tabs, line breaks and other
// control characters) at either end.
QString Trimmed(const QString &text);

// The file-name part of a local path: the text after the last path delimiter.
QString FileNamePart(const QString &path);

// One step of an ordered replacement: the occurrences of Placeholder become Value, compared
// without regard to letter case unless ReplaceExact. A step runs only when its placeholder occurs
// in the text as the earlier steps left it, in exactly this letter case when TestExact.
// ReportLeft asks to hear of the placeholder still occurring, exactly, right after the step.
// MakeValue, when set, gives the value instead, asked only when the value is needed.
struct TReplacement
{
    QString Placeholder;
    QString Value;
    bool TestExact = false;
    bool ReplaceExact = false;
    bool ReportLeft = false;
    std::function<QString()> MakeValue = {};
};

// A placeholder that a step left in the text, and its 1-based position then.
using TLeftEvent = std::function<void(const QString &placeholder, qsizetype position)>;

struct TReplaced
{
    QString Text;
    QList<bool> Ran; // for each step, whether it ran
};

// The text after the steps, run in order, each in one left-to-right pass over the text the
// earlier steps left (so a value may bring in the placeholder of a later step, never of its own
// or an earlier one).
TReplaced ReplaceInOrder(const QString &text, const QList<TReplacement> &steps, const TLeftEvent &onLeft = {});

// The same built in one pass over the text, each value expanded once, for "%name%" placeholders
// without an inner "%". None where that could differ from running the steps one after the other
// (neighbouring placeholders that share a "%" or that a value could join into a new one), or
// where a step to report would leave its placeholder.
std::optional<TReplaced> ReplaceInOnePass(const QString &text, const QList<TReplacement> &steps, bool reportLeft = false);

}
