/*
 * Builds the fixed-size about dialog in its constructor and keeps no state afterwards. The upper
 * area is white and holds the application's window icon beside the name and version. A sunken rule
 * separates it from a bottom strip, which holds the maker's name on the left and an Ok button on
 * the right that accepts the dialog.
 */
#include "aboutfrm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

// Starts from the label's inherited font and changes only the size and weight, so the family still
// follows the parent's style. The parent takes ownership of the label.
QLabel *label(const QString &text, qreal pointSize, bool bold, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    QFont font = result->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    result->setFont(font);
    return result;
}

}

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Corvanta"));
    setFixedSize(543, 346);
    setAutoFillBackground(true);
    // With auto-fill on, this palette paints the dialog white with black text whatever the desktop
    // theme is, and the child widgets inherit it.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // Uses whatever icon the application set as its window icon, drawn at 128 by 128. An
    // application without an icon leaves the label empty.
    icon->setPixmap(QApplication::windowIcon().pixmap(128, 128));
    auto *name = label(QStringLiteral("Corvanta"), 16, true, this);
    name->setObjectName(QStringLiteral("name"));
    auto *version = new QLabel(QStringLiteral("Version ") + QCoreApplication::applicationVersion(), this);
    version->setObjectName(QStringLiteral("version"));

    // The stretches above and below centre the name and version vertically against the icon.
    auto *text = new QVBoxLayout;
    text->addStretch();
    text->addWidget(name);
    text->addWidget(version);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->setContentsMargins(24, 24, 24, 24);
    top->setSpacing(24);
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto *strip = new QFrame(this);
    strip->setFixedHeight(43);
    strip->setFrameShape(QFrame::NoFrame);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *maker = label(QStringLiteral("Tessivon"), 24, true, strip);
    maker->setForegroundRole(QPalette::Dark);
    // The strip inherits the dialog's white palette. This label is given the application palette
    // back, so its Dark foreground role comes from the theme.
    maker->setPalette(QApplication::palette());
    auto *ok = new QPushButton(QStringLiteral("Ok"), strip);
    // As the default button, Ok is pressed by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout(strip);
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->addWidget(maker);
    bottom->addStretch();
    bottom->addWidget(ok);

    // Zero margins and spacing let the rule and the strip run from edge to edge. The top area gets
    // stretch 1, so it takes up all the height that the 43-pixel strip and the rule leave over.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(line);
    layout->addWidget(strip);
}

}
