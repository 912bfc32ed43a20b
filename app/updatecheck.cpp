/*
 * Checks a published version file over the network and turns it into one sentence for the user.
 * ParseVersionInfo reads the key=value lines, and RefusedAddressReason decides which addresses may
 * be asked, both for the first URL and for every redirect. UpdateChecker::start sends one GET with
 * a single-shot timer as a deadline, and its finished handler picks among timeout, network error
 * and parsed answer. done() stops the timer, drops the reply so running() turns false again, and
 * emits finished() once.
 */
#include "updatecheck.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QTimer>

namespace corvanta::app {

namespace {

// Upper bound on the version file: downloads beyond it are aborted and at most this many bytes are
// read from the reply.
constexpr qint64 maxVersionFileBytes = 4096;

QString failure(const QString &reason)
{
    return QStringLiteral("Could not check for updates: %1.").arg(reason);
}

}

std::optional<VersionInfo> ParseVersionInfo(const QByteArray &text)
{
    VersionInfo info;
    // Only the first '=' splits a line, so a value may itself contain '='. For "Version = 2.1" the
    // key becomes "version" and the value "2.1". A repeated key overwrites the earlier one.
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "version")
            info.version = QVersionNumber::fromString(value);
        else if (key == "address")
            info.address = value;
    }
    // A missing version line, or a value with no leading number, leaves the version null, and the
    // whole file counts as unusable even if it has an address.
    if (info.version.isNull())
        return std::nullopt;
    return info;
}

QString RefusedAddressReason(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the address \"%1\" is not valid").arg(url.toString());
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (url.scheme() == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()))
            return {};
    }
    return QStringLiteral("the address %1 does not use HTTPS").arg(url.toString());
}

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
}

void UpdateChecker::start(const QUrl &url, const QVersionNumber &current, const QString &homePage)
{
    // A second start while a reply is pending is ignored and produces no finished() of its own.
    if (running())
        return;
    m_current = current;
    m_homePage = homePage;
    if (const QString refused = RefusedAddressReason(url); !refused.isEmpty()) {
        // Answered from the event loop, as a network answer would be.
        QTimer::singleShot(0, this, [this, refused] { emit finished(failure(refused)); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Always goes to the network, so a cached copy never hides a newly published file.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_timedOut = false;
    m_reply = m_network.get(request);
    // With the user-verified policy a redirect is followed only after redirectAllowed(). It is
    // emitted only for targets that pass the same address rule as the first URL.
    connect(m_reply, &QNetworkReply::redirected, m_reply, [reply = m_reply](const QUrl &target) {
        if (RefusedAddressReason(target).isEmpty())
            emit reply->redirectAllowed();
    });
    connect(m_reply, &QNetworkReply::downloadProgress, m_reply, [reply = m_reply](qint64 received, qint64) {
        // Aborting ends the reply with an error, so an oversized answer is reported through
        // errorString() and never parsed.
        if (received > maxVersionFileBytes)
            reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // A timeout also aborts the reply and so arrives here as an error. The flag makes it
        // report the time limit instead, e.g. 10000 ms gives "no answer within 10 seconds".
        if (m_timedOut)
            done(failure(QStringLiteral("no answer within %1 seconds").arg(m_timeLimitMs / 1000.0)));
        else if (m_reply->error() != QNetworkReply::NoError)
            done(failure(m_reply->errorString()));
        else
            done(answerFor(m_reply->read(maxVersionFileBytes)));
    });
    m_timer->start(m_timeLimitMs);
}

QString UpdateChecker::answerFor(const QByteArray &body) const
{
    const std::optional<VersionInfo> info = ParseVersionInfo(body);
    if (!info)
        return failure(QStringLiteral("the answer holds no version number"));
    // QVersionNumber compares segment by segment, so 2.10 counts as newer than 2.9. An equal or
    // older published version yields the latest-version message.
    if (info->version > m_current) {
        const QString address = info->address.isEmpty() ? m_homePage : info->address;
        return QStringLiteral("Version %1 is available at %2.").arg(info->version.toString(), address);
    }
    return QStringLiteral("You have the latest version (%1).").arg(m_current.toString());
}

void UpdateChecker::done(const QString &answer)
{
    m_timer->stop();
    // deleteLater rather than delete, since this runs inside the reply's own finished signal.
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(answer);
}

}
