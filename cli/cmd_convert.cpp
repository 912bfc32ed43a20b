/*
 * Converts one RTF document, read from a file or from standard input, into HTML written to
 * standard output. --doctype, --fragment and --plain set the converter's options, and a table maps
 * the command-line document type names to the converter's types. Log messages go to standard error
 * with their level name. A message at error level or above makes the exit status 1, even though
 * the HTML is still written.
 */
#include "converter/vkmain.h"
#include "options.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace corvanta::cli {

using namespace corvanta::converter;

namespace {

struct DocTypeName
{
    const char *name;
    TDocumentType type;
};

// The name column is what --doctype accepts. The order of the entries is the order in which the
// names appear in the error message.
const DocTypeName DOC_TYPES[] = {
    {"html401-transitional", dtHTML_401_Transitional},
    {"html401-strict", dtHTML_401_Strict},
    {"xhtml10-transitional", dtXHTML_10_Transitional},
    {"xhtml10-strict", dtXHTML_10_Strict},
    {"xhtml-basic10", dtXHTML_Basic_10},
    {"xhtml-mp10", dtXHTML_MP_10},
    {"xhtml11", dtXHTML_11},
    {"xhtml20", dtXHTML_20},
};

// Matching ignores case, so "XHTML11" returns dtXHTML_11. The names are gathered only so they can
// be listed when nothing matches, and in that case every name in the table has been gathered.
TDocumentType docType(const QString &name)
{
    QStringList names;
    for (const DocTypeName &d : DOC_TYPES) {
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.type;
        names << QString::fromLatin1(d.name);
    }
    throw UsageError(QStringLiteral("unknown document type \"%1\"; use one of %2").arg(name, names.join(QStringLiteral(", "))));
}

// Warnings, errors and fatal messages get their own word, and every other level prints as "info".
const char *levelName(TLogLevel level)
{
    switch (level) {
    case logWarning: return "warning";
    case logError: return "error";
    case logFatal: return "fatal";
    default: return "info";
    }
}

// An empty path, which is what you get when no file is named, reads standard input. The whole
// input is read into memory before the conversion starts.
QByteArray readInput(const QString &path)
{
    QFile file;
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw Error(QStringLiteral("cannot read %1: %2")
                        .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString()));
    return file.readAll();
}

}

// Converts one RTF document to HTML on standard output; warnings and errors go to standard error.
int convertRtf(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("doctype"), QStringLiteral("The document type."), QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(QStringLiteral("fragment"), QStringLiteral("Only the paragraph lines.")));
    parser.addOption(QCommandLineOption(QStringLiteral("plain"), QStringLiteral("Plain text.")));
    parseArguments(parser, QStringLiteral("convert"), args, 1);

    TKvVelkaroXHTML converter;
    converter.OptionsHead().AddOuterHTML = !parser.isSet(QStringLiteral("fragment"));
    converter.ConvertToPlainText = parser.isSet(QStringLiteral("plain"));
    if (parser.isSet(QStringLiteral("doctype")))
        converter.SetDocumentType(docType(parser.value(QStringLiteral("doctype"))));
    // value(0) gives an empty string when no file argument is present, and readInput takes that as
    // standard input.
    const QString path = parser.positionalArguments().value(0);

    const QByteArray rtf = readInput(path);
    QTextStream err(stderr);
    bool failed = false;
    converter.LogLevel = logWarning;
    // The handler holds err and failed by reference; both stay in scope while Convert calls it.
    // Flushing each message makes it appear at once.
    converter.OnLog = [&err, &failed](TVkBase *, TLogLevel level, const QByteArray &text) {
        err << levelName(level) << ": " << QString::fromUtf8(text) << "\n";
        err.flush();
        failed = failed || level >= logError;
    };
    const QByteArray html = converter.Convert(rtf);
    // The HTML is written as raw bytes with fwrite, so it reaches standard output unchanged,
    // whether or not an error was logged.
    std::fwrite(html.constData(), 1, size_t(html.size()), stdout);
    std::fflush(stdout);
    return failed ? 1 : 0;
}

}
