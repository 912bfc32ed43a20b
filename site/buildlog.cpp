/*
 * Makes a build-log sink that prints each line to standard output and flushes at once.
 */
#include "buildlog.h"

#include <cstdio>

namespace corvanta::site {

TBuildLogSink ConsoleLogSink()
{
    return [](const QString &text) {
        const QByteArray line = text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    };
}

}
