#include "helpers.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace corvanta;
using namespace corvanta::converter;
using namespace corvanta::test;

namespace {

// Our own documents, always there; and the shared collection of documents from elsewhere, which
// a clone of the project does not have (CORVANTA_SHARED_CORPUS points at it from anywhere).
QDir ownCorpus()
{
    return QDir(sourceDir() + "/tests/converter/corpus");
}

QDir sharedCorpus()
{
    const QString path = qEnvironmentVariable("CORVANTA_SHARED_CORPUS");
    return QDir(path.isEmpty() ? sourceDir() + "/../shared/corpus/rtf" : path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The documents, checked up front so that a missing corpus fails instead of passing empty.
QStringList corpusFiles(const QDir &dir)
{
    const QStringList files = dir.entryList({"*.rtf"}, QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << "no RTF corpus in " << dir.absolutePath().toStdString();
    return files;
}

QStringList plainTextLines(const QByteArray &rtf)
{
    TKvVelkaroXHTML c;
    c.ConvertToPlainText = true;
    return QString::fromUtf8(c.Convert(rtf)).split("\r\n");
}

// Lines of a text file, trimmed, without empty ones.
QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression("\r?\n")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Whether the expected lines occur in the text's lines in this order (each inside one line).
QString missingLine(const QStringList &lines, const QStringList &expected)
{
    qsizetype at = 0;
    for (const QString &want : expected) {
        while (at < lines.size() && !lines[at].contains(want))
            ++at;
        if (at == lines.size())
            return want;
        ++at;
    }
    return QString();
}

QString xmlError(const QByteArray &page)
{
    QXmlStreamReader xml(page);
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() ? xml.errorString() + " at line " + QString::number(xml.lineNumber()) : QString();
}

// Every check runs on both collections; the shared one is skipped, saying so, where it is absent.
class converterCorpus : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        dir = GetParam() == std::string("own") ? ownCorpus() : sharedCorpus();
        if (!dir.exists()) {
            GTEST_SKIP() << "no shared RTF corpus at " << dir.absolutePath().toStdString();
        }
    }
    QDir dir;
};

TEST_P(converterCorpus, EveryDocumentInEveryDialectWithoutError)
{
    for (const QString &name : corpusFiles(dir)) {
        const QByteArray rtf = readFile(dir.filePath(name));
        for (int type = dtHTML_401_Transitional; type <= dtXHTML_20; ++type) {
            LoggedConverter lc;
            lc.converter.SetDocumentType(TDocumentType(type));
            const QByteArray page = lc.converter.Convert(rtf);
            EXPECT_TRUE(page.contains("      ")) << name.toStdString() << " gives no paragraph";
            for (const auto &[level, text] : lc.log)
                EXPECT_LT(level, logError) << name.toStdString() << ": " << text.constData();
            for (char c : page)
                ASSERT_LT(uchar(c), 128) << name.toStdString() << " gives non-ASCII markup";
        }
    }
}

// NAME.ans lists lines that occur, in order, each inside one line of the plain text.
TEST_P(converterCorpus, PlainTextHoldsTheExpectedLinesInOrder)
{
    if (GetParam() == std::string("own"))
        GTEST_SKIP() << "our own documents have their whole text in NAME.txt";
    int checked = 0;
    for (const QString &name : corpusFiles(dir)) {
        const QString answers = dir.filePath(QString(name).replace(".rtf", ".ans"));
        if (!QFile::exists(answers))
            continue;
        const QStringList lines = plainTextLines(readFile(dir.filePath(name)));
        const QStringList expected = nonEmptyLines(QString::fromUtf8(readFile(answers)));
        EXPECT_EQ(missingLine(lines, expected), QString()) << name.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no .ans file in the corpus";
}

// NAME.txt is the whole plain text: nothing lost, nothing added.
TEST_P(converterCorpus, PlainTextIsExactlyTheExpectedText)
{
    if (GetParam() == std::string("shared"))
        GTEST_SKIP() << "the shared documents list only some of their lines, in NAME.ans";
    int checked = 0;
    for (const QString &name : corpusFiles(dir)) {
        const QString expected = dir.filePath(QString(name).replace(".rtf", ".txt"));
        if (!QFile::exists(expected))
            continue;
        const QStringList lines = nonEmptyLines(plainTextLines(readFile(dir.filePath(name))).join('\n'));
        EXPECT_EQ(lines.join('\n').toStdString(),
                  nonEmptyLines(QString::fromUtf8(readFile(expected))).join('\n').toStdString())
            << name.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no .txt file in the corpus";
}

TEST_P(converterCorpus, XhtmlPagesAreWellFormedXml)
{
    for (const QString &name : corpusFiles(dir)) {
        const QByteArray rtf = readFile(dir.filePath(name));
        for (TDocumentType type : {dtXHTML_10_Transitional, dtXHTML_10_Strict, dtXHTML_Basic_10, dtXHTML_MP_10,
                                   dtXHTML_11, dtXHTML_20}) {
            TKvVelkaroXHTML c;
            c.SetDocumentType(type);
            // Lists, indents, languages and links on too, so that their markup is checked as well.
            c.ConvertIndent = c.ConvertLanguage = c.ConvertHyperlinks = c.ConvertSpaces = true;
            c.HyperlinkOptions = {hoReplaceEMailLinks, hoOpenInNewBrowser};
            c.OptionsHead().StyleSheetInclude = {"p { margin:0 }"};
            const QByteArray page = c.Convert(rtf);
            EXPECT_EQ(xmlError(page), QString()) << name.toStdString() << " as dialect " << type;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, converterCorpus, testing::Values("own", "shared"),
                         [](const testing::TestParamInfo<const char *> &param) { return std::string(param.param); });

}
