#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanta::app {

// The two prompts of the rich text editor: the font dialog of the popup menu and the question
// before a style is deleted. The program's dialogs interface implements both with the same
// signatures, so that a test answers them from its script.
class IRichTextDialogs
{
public:
    virtual ~IRichTextDialogs() = default;
    virtual std::optional<QFont> font(const QString &title, const QFont &initial) = 0;
    // One button of several; the index of the button pressed, -1 when the box was closed.
    virtual int choice(const QString &title, const QString &text, const QStringList &buttons) = 0;
};

}
