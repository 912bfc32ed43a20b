/*
 * Copies a connect settings record onto the client's own fields before its next connect. RemoteDir
 * and Verify are left out here, and the transfer type goes through SetTransferType instead of a
 * field.
 */
#include "ftp/ftpconnectsettings.h"

namespace corvanta::ftp {

void ApplyConnectSettings(FtpClient &client, const FtpConnectSettings &settings)
{
    client.Host = settings.Host;
    client.Port = settings.Port;
    client.Username = settings.Username;
    client.Password = settings.Password;
    client.Timeout = settings.TimeoutMs;
    client.Passive = settings.Passive;
    client.RequireTls = settings.RequireTls;
    client.AcceptedFingerprints = settings.AcceptedFingerprints;
    client.SetTransferType(settings.TransferType);
}

}
