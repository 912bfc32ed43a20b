// The real dialogs behind the dialogs interface, answered with the keyboard.

#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace corvanta;

namespace {

// For each default button, a zero-delay timer fires once the modal question box runs its event
// loop and presses Return on it. Return picks the default button, so question() returns true for
// Ok and false for Cancel.
TEST(QtDialogs, EnterAnswersAQuestionWithItsDefaultButton)
{
    for (const auto &[defaultButton, ok] : {std::pair{app::DefaultButton::Ok, true}, {app::DefaultButton::Cancel, false}}) {
        app::QtDialogs dialogs(nullptr);
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.question(QStringLiteral("Confirm"), QStringLiteral("Delete it?"), defaultButton), ok);
    }
}

}
