/*
 * Shows transient notifications inside a window rather than as separate pop-ups. AlertArea is a
 * child of the window's widget and watches that widget for resizes; ShowAlert appends an
 * AlertFrame to its vertical layout, shows the area and pins it to the bottom right corner. Each
 * AlertFrame starts its own timer when it is built; after the hold time it fades its opacity to
 * zero over fadeMs and deletes itself. The area then sees the child removed, so it either shrinks
 * to the remaining alerts or hides.
 */
#include "alert.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

// fadeMs is the length of the fade in milliseconds; margin is the gap in pixels between the alerts
// and the window's edges.
constexpr int fadeMs = 800;
constexpr int margin = 12;

}

AlertFrame::AlertFrame(const QString &message, const QString &header, int holdMs, QWidget *parent)
    : QFrame(parent), m_header(header), m_message(message)
{
    setObjectName(QStringLiteral("alert"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The tooltip colour roles make alerts look like the theme's tooltips.
    setBackgroundRole(QPalette::ToolTipBase);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(header, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Plain text, so markup in a header or message is shown literally rather than rendered.
    title->setTextFormat(Qt::PlainText);
    auto *text = new QLabel(message, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    for (QLabel *label : {title, text})
        label->setForegroundRole(QPalette::ToolTipText);
    layout->addWidget(title);
    layout->addWidget(text);

    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // When the fade ends the frame deletes itself, and the removal reaches AlertArea::childEvent.
    connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    // The timer uses fade as its context object, so it is dropped if the frame, and with it the
    // animation, is destroyed first. A frame lives holdMs plus 800 ms in total.
    QTimer::singleShot(holdMs, fade, [fade] { fade->start(); });
}

AlertArea::AlertArea(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("alerts"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so each new alert is appended below it and the newest is at the
    // bottom.
    layout->addStretch();
    // Watches the window's resizes so that the column stays pinned to its corner.
    window->installEventFilter(this);
    // Hidden until the first alert arrives.
    hide();
}

void AlertArea::ShowAlert(const QString &message, const QString &header)
{
    // The frame is parented to the area and takes the hold time current at this moment; a later
    // setHoldTime affects only new alerts.
    layout()->addWidget(new AlertFrame(message, header, m_holdMs, this));
    show();
    place();
    // Raised so that it stays above sibling widgets that were created after it.
    raise();
}

QList<AlertFrame *> AlertArea::alerts() const
{
    return findChildren<AlertFrame *>(Qt::FindDirectChildrenOnly);
}

void AlertArea::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // An alert that faded out is gone; the column shrinks, or hides when it is empty.
    if (event->type() != QEvent::ChildRemoved)
        return;
    // Hides when no alert is left; otherwise it is placed again so the column shrinks to the
    // alerts that remain.
    if (alerts().isEmpty())
        hide();
    else
        place();
}

bool AlertArea::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to resizes of its own parent while visible; a hidden area is placed again by the
    // next ShowAlert.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void AlertArea::place()
{
    const QWidget *window = parentWidget();
    // Example: in an 800×600 window with a layout height of 150, width = min(320, 776) = 320 and
    // height = 150, so the area sits at x = 800 − 320 − 12 = 468 and y = 600 − 150 − 12 = 438. A
    // window 200 wide gives width 176 at x = 12.
    const int width = qMin(320, window->width() - 2 * margin);
    const int height = qMin(layout()->sizeHint().height(), window->height() - 2 * margin);
    setGeometry(window->width() - width - margin, window->height() - height - margin, width, height);
}

}
