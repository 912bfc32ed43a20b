// Explicit TLS against ProFTPD's mod_tls with a self-signed certificate made for the run,
// and Require TLS against a server without TLS.
#include "ftptesthelpers.h"

#include "ftp/ftpclient.h"
#include "ftp/ftpworker.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSslCertificate>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Returns the SHA-256 digest of the first certificate in the file as upper-case hex pairs joined
// by colons, the form the client reports. A file with no certificate gives an empty string. The 32
// digest bytes make 64 hex digits plus 31 colons, 95 characters in all.
QString FingerprintOf(const QString &certificatePath)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath);
    return certificates.isEmpty() ? QString()
                                  : QString::fromLatin1(certificates[0].digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// Members are destroyed in reverse order of declaration, so Core goes before the log capture and
// the server it was wired to.
class TlsTest : public ::testing::Test
{
protected:
    // Starts the server and wires Core to it, requiring TLS and binary transfers. It records the
    // certificate's fingerprint so the tests can compare it with what the client reports.
    void StartProFtpd()
    {
        Server = std::make_unique<ProFtpServer>(QString(), true);
        WireToServer(Core, *Server, 10000, Log);
        Core.Ftp().RequireTls = true;
        Core.Ftp().SetTransferType(FtpTransferType::Binary);
        Fingerprint = FingerprintOf(Server->CertificatePath());
        // A length of 95 confirms that a full SHA-256 fingerprint was read, so the later
        // comparisons cannot pass on an empty string.
        ASSERT_EQ(Fingerprint.size(), 95);
    }
    IFtpConnection &Session() { return *Core.Session(); }

    TempDir Dir;
    std::unique_ptr<ProFtpServer> Server;
    LogCapture Log;
    TDriftwaySession Core;
    QString Fingerprint;
};

TEST_F(TlsTest, CertificateThatFailsIsRefusedWithItsReasonAndFingerprint)
{
    StartProFtpd();
    // the fingerprint of some other certificate
    Core.Ftp().AcceptedFingerprints = {QString(64, u'a')};
    // The connection must fail on the certificate, yet the client still keeps the fingerprint it
    // refused, in the same colon form that FingerprintOf builds.
    EXPECT_FALSE(Core.Connect());
    EXPECT_EQ(Core.Ftp().RefusedFingerprint(), Fingerprint);
    const QStringList refusal = Log.Lines.filter("The server's certificate was refused: ");
    // Exactly one refusal line is expected. It must name the verification error, here a
    // self-signed certificate, and end with the fingerprint in parentheses.
    ASSERT_EQ(refusal.size(), 1) << Log.Lines.join('\n').toStdString();
    EXPECT_TRUE(refusal[0].contains("self-signed")) << refusal[0].toStdString();
    EXPECT_TRUE(refusal[0].endsWith("(SHA-256 fingerprint " + Fingerprint + ")")) << refusal[0].toStdString();
    EXPECT_FALSE(Core.Connected());
}

TEST_F(TlsTest, AcceptedFingerprintEncryptsControlAndDataInBothModes)
{
    StartProFtpd();
    // as the user may have copied it: lower case, without colons
    Core.Ftp().AcceptedFingerprints = {QString(Fingerprint).remove(u':').toLower()};
    // Matching must ignore case and colons, so this 64-digit lower-case form accepts the
    // certificate and leaves no refused fingerprint behind.
    ASSERT_TRUE(Core.Connect()) << Log.Lines.join('\n').toStdString();
    EXPECT_TRUE(Core.Ftp().Encrypted());
    EXPECT_TRUE(Core.Ftp().RefusedFingerprint().isEmpty());
    // The 16 bytes include NUL, 0xFF and CR LF and are repeated to 320000 bytes, so any text-mode
    // rewriting or cut at a zero byte would make the comparisons below fail.
    const QByteArray data = QByteArray("\x00\xff secret site\r\n", 16).repeated(20000);
    WriteFile(Dir.path("data.bin"), data);
    // Runs active first, then passive, over the same encrypted control connection, each round
    // uploading, downloading back and listing.
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        Core.Ftp().Passive = passive;
        const QString name = passive ? "passive.bin" : "active.bin";
        // mod_tls refuses a data connection that does not resume the control session
        EXPECT_TRUE(Session().Put(Dir.path("data.bin"), name)) << Log.Lines.join('\n').toStdString();
        EXPECT_EQ(ReadFile(Server->RootPath(name)), data);
        EXPECT_TRUE(Session().Get(name, Dir.path("back-" + name), data.size()));
        EXPECT_EQ(ReadFile(Dir.path("back-" + name)), data);
        // The listing also needs a data connection, so it too must get through mod_tls in both
        // modes.
        Core.Ftp().List();
        EXPECT_FALSE(Core.Ftp().ListResult().isEmpty());
    }
    // Two modes, each with one upload and one download, give four verified transfers.
    EXPECT_EQ(Log.Lines.filter("Transfer integrity verification successful!").size(), 4);
}

TEST_F(TlsTest, RequireTlsRefusesAServerWithoutTlsBeforeTheLogin)
{
    PyFtpServer server;
    WireToServer(Core, server, 5000, Log);
    Core.Ftp().RequireTls = true;
    // The server offers no TLS, so with TLS required the connect must fail.
    EXPECT_FALSE(Core.Connect());
    EXPECT_EQ(Log.Lines.filter("The server offers no TLS").size(), 1) << Log.Lines.join('\n').toStdString();
    // The server's command record shows that neither USER nor PASS arrived, so the credentials
    // were never sent unencrypted.
    EXPECT_TRUE(server.Commands().filter("USER").isEmpty());
    EXPECT_TRUE(server.Commands().filter("PASS").isEmpty());

    // The same session reconnects without the requirement and succeeds unencrypted, which shows
    // the refusal came only from RequireTls.
    Core.Ftp().RequireTls = false;
    ASSERT_TRUE(Core.Connect());
    EXPECT_FALSE(Core.Ftp().Encrypted());
}

TEST_F(TlsTest, TheFrontReportsTheRefusedCertificate)
{
    Server = std::make_unique<ProFtpServer>(QString(), true);
    // This test goes through FtpWorker instead of Core and puts no fingerprint in the settings, so
    // the server's certificate is expected to be refused.
    FtpWorker worker;
    FtpConnectSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = Server->Port();
    settings.Username = FtpServerProcess::User();
    settings.Password = FtpServerProcess::Password();
    FtpOutcome outcome;
    QEventLoop loop;
    // Finished carries the request id and the outcome. The lambda keeps the outcome and quits the
    // local loop, which exec() below runs until the connect request finishes.
    QObject::connect(&worker, &FtpWorker::Finished, &loop, [&](quint64, const FtpOutcome &finished) {
        outcome = finished;
        loop.quit();
    });
    worker.Connect(settings);
    loop.exec();
    EXPECT_EQ(outcome.Result, FtpOutcome::Failed);
    // The refusal must name the same colon-separated fingerprint that FingerprintOf computes from
    // the server's certificate file.
    EXPECT_EQ(outcome.RefusedCertificate, FingerprintOf(Server->CertificatePath()));
}

}
