#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace corvanta::app {

// One running program per executable and user. The first start listens on a local socket named
// from a hash of the executable's canonical path and the user id; a later start connects to it,
// asks the first to come to the front and ends. A socket left behind by a killed instance
// answers no one and is replaced.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &executablePath, QObject *parent = nullptr);

    static QString ServerName(const QString &executablePath);

    // True when another instance runs; it has then been asked to come to the front.
    bool activateRunning();
    // Starts answering later starts; false (with errorString) when the socket cannot be made.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

signals:
    void activationRequested();

private:
    QString m_name;
    QLocalServer m_server;
};

}
