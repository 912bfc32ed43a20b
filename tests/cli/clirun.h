#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvanta::test {

// One run of corvanta-cli as a process: its exit code and what it printed.
struct CliRun
{
    int exitCode;
    QString out;
    QString err;
};

inline CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(CORVANTA_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}
