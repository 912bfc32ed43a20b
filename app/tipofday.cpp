/*
 * Shows the program's tips one at a time in a dialog. The list is a function-local static built on
 * first use. The dialog starts on the first tip, and nextTip advances an index that wraps around
 * to the start. The checkbox starts from the value passed in and is read back through
 * showOnStartup.
 */
#include "tipofday.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta::app {

const QStringList &Tips()
{
    static const QStringList tips{
        QStringLiteral("Corvanta uses the free FTP client component KvDriftway by Tessivon"),
        QStringLiteral("Use \"%imagename.ext%\" to embed images automatically if the image file is in the "
                       "images subfolder of the project directory"),
    };
    return tips;
}

TTipDialog::TTipDialog(bool showOnStartup, QWidget *parent)
    : QDialog(parent), m_tip(new QLabel(this)), m_showOnStartup(new QCheckBox(QStringLiteral("&Show Tips on Startup"), this))
{
    setObjectName(QStringLiteral("TipDialog"));
    setWindowTitle(QStringLiteral("Tips and Tricks"));
    auto *header = new QLabel(QStringLiteral("Did you know..."), this);
    QFont bold = header->font();
    bold.setBold(true);
    // The header is bold at 1.3 times the label's normal size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    header->setFont(bold);
    m_tip->setObjectName(QStringLiteral("tip"));
    m_tip->setWordWrap(true);
    // Plain text, so a tip with characters that look like markup is shown as written.
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setMinimumSize(360, 80);
    m_tip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Tips() has two entries, so first() always finds one; m_index starts at 0 to match it.
    m_tip->setText(Tips().first());
    m_showOnStartup->setChecked(showOnStartup);

    auto *next = new QPushButton(QStringLiteral("&Next Tip"), this);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    // Close is the default button, so Enter closes the dialog rather than stepping to the next
    // tip.
    close->setDefault(true);
    connect(next, &QPushButton::clicked, this, &TTipDialog::nextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showOnStartup);
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_tip, 1);
    layout->addLayout(buttons);
}

bool TTipDialog::showOnStartup() const
{
    return m_showOnStartup->isChecked();
}

QString TTipDialog::currentTip() const
{
    return m_tip->text();
}

void TTipDialog::nextTip()
{
    // The modulus wraps the index: with two tips it goes 0, 1, 0, 1, and so on.
    m_index = (m_index + 1) % Tips().size();
    m_tip->setText(Tips()[m_index]);
}

}
