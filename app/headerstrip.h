#pragma once

#include <QWidget>

namespace corvanta::app {

// The strip under the menu bar: a horizontal gradient, the program icon and the edition text.
class HeaderStrip : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderStrip(QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

}
