// The update check against a small HTTP server on 127.0.0.1: a newer version, the same version,
// no server, a server that does not answer in time, and addresses that are refused.

#include "app/commands.h"
#include "app/settings.h"
#include "app/updatecheck.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Answers every request with the body, or never answers when body is empty.
class VersionServer : public QObject
{
public:
    // Listens on a free loopback port. Each accepted socket answers once its request headers are
    // complete.
    explicit VersionServer(QByteArray body) : m_body(std::move(body))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The reply waits for the blank line that ends the headers. An empty body means
                // the request is never answered, which is how the time-limit case is produced.
                if (!socket->readAll().contains("\r\n\r\n") || m_body.isEmpty())
                    return;
                // Content-Length and Connection: close tell the client where the body ends.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
        });
    }
    // Uses the port the server received when it started listening.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_body;
};

// Runs one check against installed version 2.0.0, with a fallback download address, and returns
// the text carried by the finished signal.
QString check(const QUrl &url, int timeLimitMs = 5000)
{
    app::UpdateChecker checker;
    checker.setTimeLimit(timeLimitMs);
    QSignalSpy finished(&checker, &app::UpdateChecker::finished);
    checker.start(url, QVersionNumber(2, 0, 0), "https://www.tessivon.com/corvanta/");
    // The spy waits five seconds longer than the checker's own limit, so a checker that overruns
    // its limit gives "no answer" instead of blocking the test.
    if (!finished.wait(timeLimitMs + 5000))
        return "no answer";
    EXPECT_FALSE(checker.running());
    return finished.first().first().toString();
}

using UpdateCheck = GuiTest;

TEST_F(UpdateCheck, TheAnswersForNewerSameAndOlderVersions)
{
    struct Case
    {
        QByteArray body;
        QString answer;
    };
    // A body without an address line falls back to the address given to start. Version 1.9 is
    // older than 2.0.0, so it is answered like 2.0.0 with the installed version. A body without
    // version= is reported as holding no version number.
    const Case cases[] = {
        {"version=2.1.0\naddress=https://www.tessivon.com/corvanta/download/\n",
         "Version 2.1.0 is available at https://www.tessivon.com/corvanta/download/."},
        {"version=2.0.1\r\n", "Version 2.0.1 is available at https://www.tessivon.com/corvanta/."},
        {"version=2.0.0\n", "You have the latest version (2.0.0)."},
        {"version=1.9\n", "You have the latest version (2.0.0)."},
        {"<html>Not found</html>", "Could not check for updates: the answer holds no version number."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        VersionServer server(c.body);
        EXPECT_EQ(check(server.url()), c.answer);
    }
}

TEST_F(UpdateCheck, NoServerAndASlowServerAreReported)
{
    // Listening and then closing leaves a port on which nothing listens, so the connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(closed.serverPort()));
    closed.close();
    const QString unreachable = check(nobody);
    EXPECT_TRUE(unreachable.startsWith("Could not check for updates: ")) << unreachable.toStdString();
    EXPECT_TRUE(unreachable.endsWith(".")) << unreachable.toStdString();

    VersionServer silent("");
    // A limit of 300 ms appears in the message as 0.3 seconds.
    EXPECT_EQ(check(silent.url(), 300), "Could not check for updates: no answer within 0.3 seconds.");
}

TEST_F(UpdateCheck, PlainHttpOnlyForLoopbackAddresses)
{
    // An empty reason means the address is allowed: HTTPS to any host, and plain HTTP only to
    // loopback names.
    EXPECT_EQ(app::RefusedAddressReason(QUrl("https://www.tessivon.com/corvanta/version.txt")), "");
    EXPECT_EQ(app::RefusedAddressReason(QUrl("http://127.0.0.1:8080/v")), "");
    EXPECT_EQ(app::RefusedAddressReason(QUrl("http://[::1]:8080/v")), "");
    EXPECT_EQ(app::RefusedAddressReason(QUrl("http://localhost/v")), "");
    // A refused address still ends in the finished signal, with the reason as its answer.
    EXPECT_EQ(check(QUrl("http://www.tessivon.com/version.txt")),
              "Could not check for updates: the address http://www.tessivon.com/version.txt does not use HTTPS.");
    EXPECT_EQ(check(QUrl("file:///etc/passwd")),
              "Could not check for updates: the address \"file:///etc/passwd\" is not valid.");
}

TEST_F(UpdateCheck, TheCommandAsksTheAddressInTheSettingsAndShowsTheAnswer)
{
    VersionServer server("version=3.0\n");
    // The command reads its address from this setting, which points it at the local server.
    QSettings().setValue(app::keys::UpdateCheckUrl, server.url().toString());
    auto dm = openSample();
    auto window = showWindow(*dm);
    dialogs.expectMessage("Version 3.0 is available at https://www.tessivon.com/corvanta/.");
    trigger(*window, "ActionCheckForUpdates");
    // The action stays disabled until the answer has been shown, and is then enabled again.
    EXPECT_FALSE(window->commands()["ActionCheckForUpdates"]->isEnabled()); // one check at a time
    ASSERT_TRUE(waitUntil([&] { return dialogs.pending() == 0; }));
    EXPECT_TRUE(window->commands()["ActionCheckForUpdates"]->isEnabled());
}

}
