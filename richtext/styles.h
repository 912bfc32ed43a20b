#pragma once

#include <QString>
#include <QStringList>

namespace corvanta::richtext {

// The automatic text colour of the styles file's origin platform; any negative colour is a
// system colour, which the editor shows in the palette's text colour.
constexpr int clWindowText = -16777208;

// One paragraph style; the defaults are those of a missing key.
struct TStyle
{
    QString StyleName;
    QString FontFace = QStringLiteral("Arial");
    int FontSize = 10;
    int Color = 0; // red in the lowest byte, green in the next, blue in the third; negative: system colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;
    bool AlignLeft = false;
    bool AlignCenter = false;
    bool AlignRight = false;
    bool Bullet = false;

    bool operator==(const TStyle &) const = default;
};

// The styles file of the user: XDG config folder + "Tessivon/Corvanta/Styles.ini".
QString DefaultStylesFilePath();

// The INI file of saved styles: a "StyleSheets" section listing the names and one section per
// style. Read at each call, so that every editor sees the others' changes; writes are atomic.
class TStylesFile
{
public:
    explicit TStylesFile(const QString &path) : m_path(path) {}

    const QString &Path() const { return m_path; }
    bool Exists() const;
    // The names of the "StyleSheets" section, in file order.
    QStringList StyleNames() const;
    // The style of that name; the defaults for a missing file, section or key.
    TStyle Style(const QString &name) const;
    // Replaces the style's section and lists it in "StyleSheets". Throws Error when the file
    // cannot be written.
    void SaveStyle(const TStyle &style) const;
    // Erases the style's section and writes "StyleSheets" again from the remaining names.
    void DeleteStyle(const QString &name, const QStringList &remaining) const;
    // Creates the file with "Standard" (Arial 10 pt, black) when it does not exist.
    void EnsureExists() const;

private:
    QString m_path;
};

}
