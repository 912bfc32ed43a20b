#include "richtext/rtfreader.h"
#include "richtext/rtfwriter.h"

#include "common/tempdir.h"
#include "converter/vkmain.h"
#include "site/buildproject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextDocument>

using namespace corvanta;

namespace {

// The project's own documents, and the shared collection from elsewhere, which a clone of the
// project does not have (CORVANTA_SHARED_CORPUS points at it from anywhere).
QDir corpus(const std::string &which)
{
    if (which == "own")
        return QDir(test::sourceDir() + "/tests/converter/corpus");
    const QString path = qEnvironmentVariable("CORVANTA_SHARED_CORPUS");
    return QDir(path.isEmpty() ? test::sourceDir() + "/../shared/corpus/rtf" : path);
}

// The text the build shows, as the converter's plain text (whose line breaks stay markup).
QString convertedText(const QByteArray &rtf)
{
    converter::TKvVelkaroXHTML converter;
    site::ConfigureConverter(converter);
    converter.ConvertToPlainText = true;
    converter.TabString = " ";
    return QString::fromUtf8(converter.Convert(rtf)).remove(QString::fromUtf8(converter.LineBreakText()));
}

// Text without its layout: paragraphs, breaks, tabs and spaces are not what is compared.
QString withoutSpace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

class RichTextCorpus : public testing::TestWithParam<std::string>
{
};

}

// Every document loads into the editor with all the text the build shows, and the editor's
// RTF of it converts to that same text again.
TEST_P(RichTextCorpus, LoadsWithoutLossOfText)
{
    const QDir dir = corpus(GetParam());
    if (GetParam() == "shared" && !dir.exists())
        GTEST_SKIP() << "no shared RTF corpus at " << dir.absolutePath().toStdString();
    const QStringList files = dir.entryList({"*.rtf"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no RTF documents in " << dir.absolutePath().toStdString();
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray rtf = file.readAll();
        const QString expected = withoutSpace(convertedText(rtf));
        EXPECT_FALSE(expected.isEmpty()) << name.toStdString();

        QTextDocument document;
        richtext::ReadText(document, QString::fromUtf8(rtf));
        EXPECT_EQ(withoutSpace(document.toPlainText()).toStdString(), expected.toStdString()) << name.toStdString();
        EXPECT_EQ(withoutSpace(convertedText(richtext::WriteRtf(document))).toStdString(), expected.toStdString())
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, RichTextCorpus, testing::Values("own", "shared"),
                         [](const testing::TestParamInfo<std::string> &param) { return param.param; });
