// libFuzzer target: any bytes through Convert, in two configurations, must neither raise,
// crash, hang nor leak, and HTML output must stay ASCII.
#include "converter/vkmain.h"
#include "converter/vkreader.h"

#include <cstdint>
#include <cstdlib>

using namespace corvanta;
using namespace corvanta::converter;

namespace {

// Counts the bytes fed into each picture and renders it as an img tag carrying that count, so
// picture output is plain ASCII digits and markup.
class StubPictures : public IVkPictureAdapter
{
public:
    void BeginPicture() override { m_bytes = 0; }
    TPictureDescription &Description() override { return m_description; }
    void AddByte(quint8) override { ++m_bytes; }
    void EndPicture() override {}
    QByteArray GetHtml() override { return "<img alt=\"" + QByteArray::number(m_bytes) + "\" />"; }

private:
    TPictureDescription m_description;
    int m_bytes = 0;
};

// An abort on any byte of 128 or more makes libFuzzer report non-ASCII HTML as a crash.
void requireAscii(const QByteArray &html)
{
    for (char c : html)
        if (uchar(c) >= 128)
            std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most mutations would otherwise stop at the header check.
    if (!rtf.startsWith("{\\rtf"))
        rtf.prepend("{\\rtf1 ");

    TKvVelkaroXHTML build;
    // The input length selects the document type and, below, the font scale, so the fuzzer varies
    // configurations without spending input bytes.
    build.SetDocumentType(TDocumentType(size % 8));
    build.ConvertHyperlinks = build.ConvertIndent = build.ConvertLanguage = build.ConvertSpaces = true;
    build.ConvertEmptyParagraphs = true;
    build.HyperlinkOptions = {hoUseHyperlinkList, hoReplaceEMailLinks, hoOpenInNewBrowser};
    build.HyperlinkList = {"Home=index.html"};
    build.FontConversionOptions.include(opFontHLColor);
    build.OptionsOptimize().IncludeDefaultFontStyle = true;
    build.DefaultLanguage = "de";
    build.OptionsHead().MetaOptions = {moMetaDate, moMetaGenerator};
    requireAscii(build.Convert(rtf));

    TKvVelkaroXHTML other;
    StubPictures pictures;
    other.ConvertPictures = true;
    other.PictureAdapter = &pictures;
    other.OptionsHead().AddOuterHTML = false;
    other.FontSizeScale = TFontSizeScale(size % 4);
    // Refuses to continue from position 90 on, so inputs that report progress that far also
    // exercise cancelling part-way.
    other.OnProgress = [](TVkReader *, int position, bool &allowContinue) { allowContinue = position < 90; };
    requireAscii(other.Convert(rtf));
    other.ConvertToPlainText = true;
    // Plain text output is not checked for ASCII; this run only has to finish without crashing or
    // leaking.
    other.Convert(rtf);
    return 0;
}
