#pragma once

#include <QString>

#include <functional>

namespace corvanta::site {

// Receives the build engine's diagnostic lines, one call per line.
using TBuildLogSink = std::function<void(const QString &line)>;

// The build engine's diagnostic log. Each build has its own, so that a build on a worker thread
// shares nothing with another; without a sink the lines go nowhere.
class TBuildLog
{
public:
    TBuildLog() = default;
    explicit TBuildLog(TBuildLogSink sink) : m_sink(std::move(sink)) {}

    void Debug(const QString &text) const { write(text); }
    void Info(const QString &text) const { write(text); }
    void Error(const QString &text) const { write(text); }

private:
    void write(const QString &text) const
    {
        if (m_sink)
            m_sink(text);
    }

    TBuildLogSink m_sink;
};

// A sink that writes each line to standard output.
TBuildLogSink ConsoleLogSink();

}
