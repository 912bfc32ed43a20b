#include "ftpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace corvanta::test {

void EnsureCoreApplication()
{
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid for
    // as long as the application lives.
    static int argc = 1;
    static char name[] = "ftp-test";
    static char *argv[] = {name, nullptr};
    // Created once and never deleted, so later calls and other fixtures reuse it.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

FtpServerProcess::FtpServerProcess()
{
    EnsureCoreApplication();
    QDir(m_dir.path()).mkpath(QStringLiteral("root"));
}

FtpServerProcess::~FtpServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void FtpServerProcess::Start(const QString &script, const QStringList &args, bool waitForPort)
{
    // A port picked by the script can be taken by someone else before the server binds
    // it; starting again picks another.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (tryStart(script, args, waitForPort))
            return;
    throw std::runtime_error("FTP test server did not start: " + script.toStdString());
}

bool FtpServerProcess::tryStart(const QString &script, const QStringList &args, bool waitForPort)
{
    const QString path = sourceDir() + QStringLiteral("/tests/ftp/") + script;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Each attempt truncates the stderr file, so it holds only the latest run, while stdout stays
    // piped for the port line.
    m_process.setStandardErrorFile(m_dir.path(QStringLiteral("server-stderr.txt")));
    m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{path} + args);
    if (!m_process.waitForStarted(10000))
        return false;
    // Waits until a whole line is buffered, or gives up when 10 s pass without new data.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    // Missing or non-numeric output reads as 0, which counts as a failed attempt.
    m_port = quint16(m_process.readLine().trimmed().toUInt());
    if (m_port == 0) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    if (!waitForPort)
        return true;
    // At most 200 rounds of a 200 ms connect and a 50 ms pause, about 50 s in all.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        // A script that has exited will never accept, so the attempt ends early.
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

PyFtpServer::PyFtpServer(const QStringList &options)
{
    // The greeting is the last thing a probe would take from a one-shot fault server, so
    // the script's own first output line is trusted instead of a probe.
    Start(QStringLiteral("pyftpd_server.py"),
          QStringList{"--root", Root(), "--record", m_dir.path(QStringLiteral("commands.txt"))} + options,
          false);
}

QStringList PyFtpServer::Commands() const
{
    // A missing record file reads as empty and gives an empty list.
    return QString::fromUtf8(ReadFile(m_dir.path(QStringLiteral("commands.txt")))).split(u'\n', Qt::SkipEmptyParts);
}

ProFtpServer::ProFtpServer(const QString &digests)
{
    Start(QStringLiteral("proftpd_server.py"),
          QStringList{"--dir", m_dir.path(), "--root", Root(), "--digests", digests});
}

VsFtpServer::VsFtpServer(bool utf8, bool activeMode)
{
    QStringList args{"--dir", m_dir.path(), "--root", Root(), "--cache", QStringLiteral(CORVANTA_FTP_FIXTURE_CACHE)};
    if (!utf8)
        args << "--no-utf8";
    if (!activeMode)
        args << "--no-port";
    Start(QStringLiteral("vsftpd_server.py"), args);
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array instead of an exception, unlike WriteFile.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}
