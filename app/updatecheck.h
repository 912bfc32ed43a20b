#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QTimer;

namespace corvanta::app {

// The published version file: lines "key=value"; "version" is required, "address" (where the
// new version can be had) optional.
struct VersionInfo
{
    QVersionNumber version;
    QString address;
};
std::optional<VersionInfo> ParseVersionInfo(const QByteArray &text);

// Why an address may not be asked for the version; empty when it may. HTTPS only, plain HTTP
// only for the loopback addresses.
QString RefusedAddressReason(const QUrl &url);

// Asks the version file at an address whether a newer version exists. Qt's network access runs
// the transfer off the UI thread; the check only reads the small file, never downloads or runs
// anything else.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeLimitMs = 10000;

    explicit UpdateChecker(QObject *parent = nullptr);

    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    bool running() const { return m_reply != nullptr; }
    // Starts the check; finished() follows once with the answer for the user.
    void start(const QUrl &url, const QVersionNumber &current, const QString &homePage);

signals:
    void finished(const QString &answer);

private:
    void done(const QString &answer);
    QString answerFor(const QByteArray &body) const;

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    int m_timeLimitMs = DefaultTimeLimitMs;
    bool m_timedOut = false;
    QVersionNumber m_current;
    QString m_homePage;
};

}
