#pragma once

#include <QString>

namespace corvanta::db {

class TEditCache;

// What the data module tells the user or asks: the desktop program shows dialogs, the CLI and
// tests answer here.
class IDataMessages
{
public:
    virtual ~IDataMessages() = default;
    // A refused save or delete, a check of the program's own; the text names the cause.
    virtual void ShowMessage(const QString &text) = 0;
    // Moves the input focus to the control bound to a field of a cache.
    virtual void FocusField(TEditCache &cache, const QString &fieldName) = 0;
    // Renaming a project: whether its output folder moves along. The default answer is yes.
    virtual bool ConfirmMoveOutputFolder(const QString &from, const QString &to) = 0;
    // A transient notification that nothing waits for.
    virtual void ShowAlert(const QString &message, const QString &header) = 0;
};

// The answers without a user: messages go to the log (qWarning), moves are accepted.
class TLogMessages : public IDataMessages
{
public:
    void ShowMessage(const QString &text) override;
    void FocusField(TEditCache &, const QString &) override {}
    bool ConfirmMoveOutputFolder(const QString &, const QString &) override { return true; }
    void ShowAlert(const QString &message, const QString &header) override;
};

}
