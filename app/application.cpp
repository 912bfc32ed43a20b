/*
 * Sets the application's identity and turns exceptions that escape event delivery into error
 * boxes. showError prefers the message of the program's own Error type and otherwise decodes
 * what() as local 8-bit text. It shows the text through the window's dialogs once they are set,
 * and otherwise through a parentless QtDialogs box.
 */
#include "application.h"

#include "common/error.h"
#include "dialogs.h"
#include "settings.h"

#include <QIcon>

namespace corvanta::app {

// A default-constructed QSettings takes its storage location from these names, so this must run
// before one is made.
void SetApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessivon"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    SetApplicationNames();
    setDesktopFileName(QStringLiteral("corvanta"));
    setWindowIcon(QIcon(QStringLiteral(":/corvanta.svg")));
}

void Application::showError(const std::exception &error)
{
    const auto *own = dynamic_cast<const Error *>(&error);
    const QString text = own ? own->message() : QString::fromLocal8Bit(error.what());
    if (m_dialogs) {
        m_dialogs->message(MessageKind::Error, QStringLiteral("Corvanta"), text);
        return;
    }
    QtDialogs(nullptr).message(MessageKind::Error, QStringLiteral("Corvanta"), text);
}

// Only std::exception is caught and shown. Returning false reports the event as not handled, and
// the event loop goes on.
bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showError(error);
    }
    return false;
}

}
