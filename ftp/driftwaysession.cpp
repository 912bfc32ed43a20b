/*
 * Wires an FTP client, a logger, one connection and three batch transporters into the session
 * behind the FTP panel. The constructor gives the uploader, downloader and deleter the same
 * connection and the same two progress indicators, and routes the client's work events into the
 * per-file indicator and log progress lines. Connect checks the credentials, can prompt for a
 * password, connects, negotiates UTF-8 and then calls the panel's hooks. Disconnect undoes the
 * display side unless the object is being destroyed.
 */
#include "ftp/driftwaysession.h"

#include "ftp/ftptext.h"

#include <QLocale>
#include <QTime>

namespace corvanta::ftp {

namespace {

QString speedText(double speed)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Formats with one decimal and drops a trailing zero: 12.0 becomes "12" while 12.5 stays
    // "12.5".
    QString text = locale.toString(speed, 'f', 1);
    const QString zero = locale.decimalPoint() + u'0';
    if (text.endsWith(zero))
        text.chop(zero.size());
    return text;
}

QString remainingText(double days)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The time-zone letter is removed from the locale's long format. A remaining fraction of a day
    // of 0.5 is 43200 seconds and shows as 12:00:00.
    format.remove(u't');
    return locale.toString(QTime(0, 0).addSecs(int(qRound64(days * 86400))), format.trimmed());
}

}

// A null owner makes the session itself the sender of log events. m_ftp and m_logger are declared
// before the connection, so they exist when the connection is built on them.
TDriftwaySession::TDriftwaySession(QObject *owner)
    : m_owner(owner ? owner : this),
      m_logger(m_owner),
      m_connection(std::make_shared<TFtpConnection>(&m_ftp, &m_logger)),
      m_session(m_connection),
      m_fileProgress(std::make_shared<TProgressIndicator>()),
      m_filesProgress(std::make_shared<TProgressIndicator>()),
      m_uploader(std::make_shared<TFtpFileUploader>()),
      m_downloader(std::make_shared<TFtpFileDownloader>()),
      m_deleter(std::make_shared<TFtpFileDeleter>())
{
    for (TFtpFileTransporter *t : {static_cast<TFtpFileTransporter *>(m_uploader.get()),
                                   static_cast<TFtpFileTransporter *>(m_downloader.get()),
                                   static_cast<TFtpFileTransporter *>(m_deleter.get())}) {
        // All three transporters share one session and one pair of indicators, so only one batch
        // can drive them at a time.
        t->SetConnection(m_session);
        t->SetFileProgress(m_fileProgress);
        t->SetFilesProgress(m_filesProgress);
    }
    m_ftp.OnWorkBegin = [this](FtpWorkMode, qint64 size) { workBegin(size); };
    m_ftp.OnWork = [this](FtpWorkMode, qint64 count) { work(count); };
    // At the end of a transfer the bar is set full, even when the last reported count fell short
    // of the size.
    m_ftp.OnWorkEnd = [this](FtpWorkMode) { m_fileProgress->SetPosition(m_fileProgress->GetMaximum()); };
    m_ftp.OnWarning = [this](const QString &text) { m_logger.Warn(text); };
}

TDriftwaySession::~TDriftwaySession()
{
    // Raising the flag first keeps Disconnect from calling back into a panel that may already be
    // gone.
    m_destroying = true;
    if (Connected())
        Disconnect();
}

void TDriftwaySession::info(const char *pattern, const QStringList &args)
{
    m_logger.Info(DriftwayFormat(pattern, args));
}

bool TDriftwaySession::Connect()
{
    // A second Connect drops the current connection before starting again.
    if (Connected())
        Disconnect();
    if (m_ftp.Host.isEmpty())
        throw Error(QStringLiteral("IdFTP.Host must be specified"));
    if (m_ftp.Username.isEmpty())
        throw Error(QStringLiteral("IdFTP.Username must be specified"));
    if (m_ftp.Password.isEmpty()) {
        if (!FtpOptionsBehaviour.ShowPasswordDialog)
            throw Error(QStringLiteral("IdFTP.Password must be specified"));
        QString password;
        // With no dialog provider, or when the user cancels the prompt, Connect returns false
        // instead of throwing.
        if (!Dialogs || !Dialogs->InputQuery(DriftwayFormat("Login to %s", {m_ftp.Host}),
                                             DriftwayFormat("Password for %s", {m_ftp.Username}),
                                             password, true))
            return false;
        m_ftp.Password = password;
    }
    // A default client name, version and platform are filled in only when the panel set no name.
    if (m_ftp.ClientName.isEmpty()) {
        m_ftp.ClientName = QStringLiteral("TKvDriftway");
        m_ftp.ClientVersion = FtpVersion();
        m_ftp.ClientPlatform = QStringLiteral("Linux");
    }
    info("Connecting to %0:s as %1:s", {m_ftp.Host, m_ftp.Username});
    if (!m_session->Connect(FtpRemoteDir)) {
        ShowError(DriftwayFormat("Could not connect to %0:s", {m_ftp.Host}));
        return false;
    }
    info("User %0:s connected to %1:s", {m_ftp.Username, m_ftp.Host});
    info("Transfer type set to %0:s",
         {m_ftp.TransferType() == FtpTransferType::Binary ? QStringLiteral("Binary") : QStringLiteral("ASCII")});
    m_logger.Info(m_ftp.LastReply().Formatted());
    m_session->SetUseUTF8(false);
    if (m_ftp.HasFeature(QStringLiteral("UTF8"))) {
        info("UTF-8 is supported by server and client");
        m_session->SetUseUTF8(true);
        // A refused OPTS command is ignored; UTF-8 stays on because the server listed the feature.
        try {
            m_ftp.SendCmd(QStringLiteral("OPTS UTF-8 ON"), {200});
        } catch (const FtpError &) {
        }
    } else {
        info("UTF-8 is not supported by server and client");
    }
    if (FtpOptionsBehaviour.AutoVerifyFile)
        info(m_session->SupportsVerification() ? "Server supports transfer integrity verification."
                                               : "Server does not support transfer integrity verification!");
    // The listing refresh runs before the panel's connect event.
    if (OnRefresh)
        OnRefresh();
    if (OnConnect)
        OnConnect(m_owner);
    return true;
}

void TDriftwaySession::Disconnect()
{
    info("Disconnecting from %0:s", {m_ftp.Host});
    m_session->Disconnect();
    if (m_destroying)
        return;
    if (OnClearDisplay)
        OnClearDisplay();
    // Both indicators are reset so the next connection starts from zero.
    m_fileProgress->Reset();
    m_filesProgress->Reset();
    info("User %0:s disconnected from %1:s", {m_ftp.Username, m_ftp.Host});
    if (OnDisconnect)
        OnDisconnect(m_owner);
}

void TDriftwaySession::ShowError(const QString &text)
{
    m_logger.Error(text);
    if (FtpOptionsBehaviour.ShowErrorDialog && Dialogs)
        Dialogs->ShowErrorBox(text);
}

void TDriftwaySession::workBegin(qint64 size)
{
    // An unknown size (-1) leaves no total to count against: no percentage.
    m_fileProgress->SetMaximum(qMax<qint64>(size, 0));
    m_fileProgress->Start();
    progressLine(0);
}

void TDriftwaySession::work(qint64 count)
{
    m_fileProgress->SetPosition(count);
    progressLine(count);
}

void TDriftwaySession::progressLine(qint64 done)
{
    TProgressStats stats;
    // GetStats decides when a line is worth logging, so not every work event adds a line.
    m_fileProgress->GetStats(done, stats);
    if (stats.Changed)
        info("%0:s%1:s at %2:s KB/sec. (remaining time: %3:s)",
             {QString::number(stats.Percent), QStringLiteral("%"), speedText(stats.Speed),
              remainingText(stats.Remaining)});
}

}
