#include "ftp/uploadlink.h"

#include "ftp/driftwaysession.h"

#include <limits>

namespace corvanta::ftp {

namespace {

// A feature line equal to text once its left blanks are gone, in any case.
bool hasFeatureLine(const FtpClient &ftp, const QString &text)
{
    for (const QString &line : ftp.Features())
        if (line.trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}

TUploadLink::TUploadLink()
{
    m_ftp.OnWork = [this](FtpWorkMode, qint64 done) {
        checkCancel();
        if (OnFileProgress)
            OnFileProgress(done);
    };
}

void TUploadLink::checkCancel() const
{
    if (CancelFlag && CancelFlag->load())
        throw UploadCancelled();
}

void TUploadLink::Connect(const TFtpSettings &settings)
{
    if (settings.Server.isEmpty() || settings.Login.isEmpty())
        throw FtpError(QStringLiteral("FTP server settings are missing"));
    // This client speaks active mode in plain text only; a setting that asks for more is
    // refused rather than quietly ignored.
    if (settings.Passive)
        throw FtpError(QStringLiteral("Passive mode is not available in this version of the FTP client."));
    if (settings.RequireTls)
        throw FtpError(QStringLiteral("TLS is required by the settings but not available in this version "
                                      "of the FTP client; nothing was sent."));
    checkCancel();
    m_ftp.Host = settings.Server;
    m_ftp.Port = settings.Port;
    m_ftp.Username = settings.Login;
    m_ftp.Password = settings.Password;
    m_ftp.Timeout = Timeout;
    m_ftp.ClientName = QStringLiteral("TKvDriftway");
    m_ftp.ClientVersion = TDriftwaySession::FtpVersion();
    m_ftp.ClientPlatform = QStringLiteral("Linux");
    m_ftp.Connect();
    m_ftp.SetTransferType(FtpTransferType::Binary);
    if (!settings.Folder.isEmpty()) {
        try {
            m_ftp.ChangeDir(settings.Folder);
        } catch (const FtpReplyError &e) {
            m_ftp.Disconnect();
            throw FtpError(QStringLiteral("The remote folder \"%1\" cannot be entered: %2")
                               .arg(settings.Folder, e.reply().JoinedText()));
        }
    }
    m_root = m_ftp.CurrentDir();
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
}

void TUploadLink::Disconnect()
{
    try {
        m_ftp.Disconnect();
    } catch (const FtpError &) {
        // The connection is gone either way.
    }
}

QString TUploadLink::RemotePath(const QString &relative) const
{
    return m_root + u'/' + relative;
}

QList<FtpListEntry> TUploadLink::List(const QString &dir)
{
    checkCancel();
    m_ftp.ChangeDir(dir.isEmpty() ? QStringLiteral("/") : dir);
    m_ftp.List();
    return m_ftp.ListResult();
}

void TUploadLink::MakeDir(const QString &dir)
{
    checkCancel();
    try {
        m_ftp.MakeDir(dir);
    } catch (const FtpReplyError &) {
        // Servers word "already exists" differently; entering it tells for sure.
        const FtpReply refused = m_ftp.LastReply();
        try {
            m_ftp.ChangeDir(dir);
        } catch (const FtpReplyError &) {
            throw FtpReplyError(refused);
        }
    }
}

void TUploadLink::Put(const QString &localFile, const QString &remoteFile)
{
    checkCancel();
    m_ftp.Put(localFile, remoteFile);
}

void TUploadLink::Rename(const QString &from, const QString &to)
{
    checkCancel();
    m_ftp.Rename(from, to);
}

void TUploadLink::Delete(const QString &file)
{
    checkCancel();
    m_ftp.Delete(file);
}

void TUploadLink::RemoveDir(const QString &dir)
{
    checkCancel();
    m_ftp.RemoveDir(dir);
}

QString TUploadLink::HashCommand() const
{
    for (const char *command : {"XSHA1", "XMD5", "XCRC"})
        if (m_ftp.HasFeature(QLatin1String(command)))
            return QLatin1String(command);
    return {};
}

QString TUploadLink::RemoteHash(const QString &remoteFile, qint64 size)
{
    checkCancel();
    const QString command = HashCommand();
    if (command.isEmpty())
        return {};
    QByteArray line = command.toLatin1() + " \"" + m_ftp.EncodePath(remoteFile) + '"';
    // Offsets go out only to a server that announces the range form.
    if (hasFeatureLine(m_ftp, command + QStringLiteral(" filename;start;end")))
        line += " 0 " + QByteArray::number(size - 1);
    // The server reads the whole file first: allow it a second per 10 MB on top.
    const int limit = int(qMin<qint64>(m_ftp.Timeout + size / 10000, std::numeric_limits<int>::max()));
    const std::optional<FtpReply> reply = m_ftp.SendSlowCmd(line, limit);
    if (!reply || reply->Code != 250 || reply->Text.isEmpty())
        return {};
    const QString text = reply->Text.last().trimmed();
    return text.mid(text.indexOf(u' ') + 1).toLower();
}

}
