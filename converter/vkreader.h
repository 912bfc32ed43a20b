#pragma once

#include "converter/vkbase.h"
#include "converter/rtftokenizer.h"
#include "converter/vkdom.h"

#include <QByteArray>
#include <QHash>

#include <deque>
#include <string_view>
#include <vector>

namespace corvanta::converter {

struct TPictureDescription
{
    int GoalWidth = 0;
    int GoalHeight = 0;
    quint8 Type = 0; // 1 EMF, 2 PNG, 3 JPEG, 4 Mac PICT, 5 WMF
    quint8 MappingMode = 0;
    int Width = 0;
    int Height = 0;
};

// Optional receiver of the pictures in a document; gives the HTML that stands for each.
class IVkPictureAdapter
{
public:
    virtual ~IVkPictureAdapter() = default;
    virtual void BeginPicture() = 0;
    virtual TPictureDescription &Description() = 0;
    virtual void AddByte(quint8 b) = 0;
    virtual void EndPicture() = 0;
    virtual QByteArray GetHtml() = 0;
};

enum TDestination : quint8 {
    rdsSkip, rdsFontTable, rdsFileTable, rdsColorTable, rdsStyleSheet, rdsRevisionTable, rdsListTable,
    rdsTemplate, rdsText, rdsBookmarkStart, rdsInfo, rdsUpr, rdsParagraphNumbering, rdsPicture,
    // A field in the text: its instruction is skipped like rdsSkip, its result becomes text.
    rdsField, rdsFieldResult
};

enum TReaderState : quint8 { rsNormal, rsBinary, rsHex };

struct TFontDescriptor
{
    QByteArray Name;
    int Charset = 0;
    // Name as numbered by the document builder.
    quint32 NameId = 0;
};

// The values that open groups saved, each kept once for nested groups that opened with the same
// value, so that a level of nesting costs a few bytes. A deque never holds two copies while it grows.
// Groups close in the reverse order of opening, so a closing group's value is always the last one.
template<typename T>
class TGroupSaves
{
public:
    // Whether the value was added, that is the enclosing group did not save the same one.
    bool Save(const T &value)
    {
        if (!m_values.empty() && m_values.back() == value)
            return false;
        m_values.push_back(value);
        return true;
    }
    const T &Last() const { return m_values.back(); }
    // A group closed: the value it added goes.
    void Release(bool added)
    {
        if (added)
            m_values.pop_back();
    }

private:
    std::deque<T> m_values;
};

struct TReaderProperties
{
    // Whether the group added its formatting to the reader's TGroupSaves.
    bool CharacterAdded = false;
    bool ParagraphAdded = false;
    // Word writes {\uc2\u12354\'82\'a0}: the count of fallback bytes ends with the group too.
    qint32 UnicodeSkipCount = 1;
    TReaderState State = rsNormal;
    TDestination Destination = rdsText;
    // Hidden text ends with its group like every other character property.
    bool Hidden = false;
};

// Language code of a Windows language identifier, empty when unknown.
QByteArray LanguageCode(qint64 id);

// Reads RTF and drives the document builder.
class TVkReader
{
public:
    TVkReader(TVkBase &options, TVkWriter &builder);
    void Parse(const QByteArray &rtf);

private:
    void ReportProgressUpTo(size_t position);
    void ReportProgress();
    void Dispatch(std::string_view keyword, bool hasParameter, qint64 parameter);
    void HandleTextToken(std::string_view text, size_t position);
    void HandleText(std::string_view text);
    void HandleBytes(std::string_view bytes);
    void HandleChar(uchar c);
    void HandleCodePoint(char16_t c);
    void ChangeDestination(TDestination d);
    void DoSpecial(int action);
    void DoProperty(int action, qint64 v);
    void DoTextProperty(int action, qint64 v);
    void OpenGroup();
    void CloseGroup();
    void CompleteFontEntry();
    void CompleteFontTable();
    void CompleteColorEntry();
    const TFontDescriptor *FindFont(qint64 n) const;
    quint32 FontNameOf(qint64 n);
    int FontCharsetOf(qint64 n) const;
    quint32 ColorOf(qint64 v, bool background);
    void StyleBit(int bit, qint64 v);
    IVkPictureAdapter &Adapter();

    TVkBase &m_options;
    TVkWriter &m_builder;
    qsizetype m_progressStep = 0;
    size_t m_nextReport = 0;
    int m_percent = 0;

    int m_depth = 0;
    bool m_skipUnknownDestination = false;
    TReaderState m_state = rsNormal;
    qint64 m_binaryCount = 0;
    qint64 m_lastMagnitude = 0;
    TDestination m_destination = rdsText;
    std::deque<TReaderProperties> m_stack;
    TGroupSaves<TCompactCharacterProperties> m_savedCharacter;
    TGroupSaves<TParagraphProperties> m_savedParagraph;
    std::vector<std::pair<qint64, TFontDescriptor>> m_fonts;
    QHash<qint64, qsizetype> m_fontIndex;
    mutable qsizetype m_lastFontIndex = -1;
    mutable qint64 m_lastFontNumber = 0;
    // Colours as numbered by the document builder.
    std::vector<quint32> m_colors;
    qint64 m_fontNumber = 0;
    QByteArray m_fontName;
    int m_fontFamily = 0;
    int m_fontCharset = 0;
    qint64 m_red = 0, m_green = 0, m_blue = 0;
    qint64 m_defaultFont = 0;
    int m_unicodeSkipCount = 1;
    int m_skipRemaining = 0;
    QByteArray m_hex;
    QByteArray m_pictureHex;
};

}
