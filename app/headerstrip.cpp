/*
 * Paints the fixed-height header: a gradient from the highlight colour at the left to the window
 * colour at the right, the application icon and the edition text.
 */
#include "headerstrip.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace corvanta::app {

namespace {

constexpr int stripHeight = 64;
constexpr int iconWidth = 60;

}

HeaderStrip::HeaderStrip(QWidget *parent)
    : QWidget(parent), m_text(QStringLiteral("Corvanta Personal Edition 2.0"))
{
    setObjectName(QStringLiteral("header"));
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void HeaderStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, palette().color(QPalette::Highlight));
    gradient.setColorAt(1, palette().color(QPalette::Window));
    painter.fillRect(rect(), gradient);

    const QIcon icon = QApplication::windowIcon();
    // The icon gets a 56×60 box inset by 2 pixels; the text starts 8 pixels past the 60-pixel icon
    // column, in a bold font 1.6 times the default size.
    icon.paint(&painter, QRect(2, 2, iconWidth - 4, stripHeight - 4));

    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect().adjusted(iconWidth + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

}
