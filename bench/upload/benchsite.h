#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace corvanta::bench {

// An output folder of 20,000 files of 2 KB in 200 folders, as both upload benchmarks scan it.
inline void WriteBenchSite(const QString &root)
{
    const QByteArray page(2048, 'x');
    for (int d = 0; d < 200; ++d) {
        const QString dir = root + QStringLiteral("/section-%1/sub").arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < 100; ++f) {
            QFile file(dir + QStringLiteral("/page-%1.html").arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
                qFatal("cannot write the benchmark site");
        }
    }
}

}
