#pragma once

#include "ftp/ftpclient.h"

#include <QString>
#include <QStringList>

namespace corvanta::ftp {

// What a connect needs to know.
struct FtpConnectSettings
{
    QString Host;
    quint16 Port = 21;
    QString Username;
    QString Password;
    // Entered after login when not empty: the panel's session logs a failure to enter it, the
    // site upload stops on it.
    QString RemoteDir;
    FtpTransferType TransferType = FtpTransferType::Binary;
    // Check every transfer against the server's hash when the server offers one.
    bool Verify = true;
    // Limit in milliseconds for every wait on the server.
    int TimeoutMs = 30000;
    // Passive data connections (EPSV, then PASV) instead of active ones (PORT).
    bool Passive = false;
    // Refuse to log in when the server offers no TLS (it is used whenever offered).
    bool RequireTls = true;
    // SHA-256 fingerprints of certificates the user accepted for Host.
    QStringList AcceptedFingerprints;
};

// Sets the client up for its next Connect: server, account, time limit, data connections,
// TLS and transfer type. The remote folder and verification are the caller's to apply.
void ApplyConnectSettings(FtpClient &client, const FtpConnectSettings &settings);

}
