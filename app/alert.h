#pragma once

#include <QFrame>
#include <QWidget>

namespace corvanta::app {

// One notification: the header in bold over the message. It fades out after a few seconds and
// deletes itself; it never takes the focus.
class AlertFrame : public QFrame
{
    Q_OBJECT
public:
    AlertFrame(const QString &message, const QString &header, int holdMs, QWidget *parent);
    QString header() const { return m_header; }
    QString message() const { return m_message; }

private:
    QString m_header;
    QString m_message;
};

// The in-window notifications (ShowAlert): a column of AlertFrames floating over the bottom
// right of the parent widget (the window's central widget), the newest at the bottom. Inside the window because a program may
// not place its own pop-up windows on Wayland.
class AlertArea : public QWidget
{
    Q_OBJECT
public:
    explicit AlertArea(QWidget *window);
    void ShowAlert(const QString &message, const QString &header);
    QList<AlertFrame *> alerts() const;
    // How long an alert stays fully visible before it fades.
    void setHoldTime(int ms) { m_holdMs = ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void place();

    int m_holdMs = 4000;
};

}
