/*
 * Keeps TStyle values in an INI file that TStylesFile rereads on every call. Each public method
 * loads an IniFile from the path, edits its ordered sections and, when writing, saves the whole
 * file back through QSaveFile. The "StyleSheets" section lists the style names as keys, in display
 * order, and each style has a section named after it. A missing file, section or key reads as the
 * TStyle defaults.
 */
#include "richtext/styles.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>
#include <vector>

namespace corvanta::richtext {

namespace {

const QString StyleSheets = QStringLiteral("StyleSheets");

// A small INI file that keeps the order of its sections and keys, which the styles file's
// format fixes (QSettings sorts keys). Names compare without case, as on the file's origin
// platform.
class IniFile
{
public:
    using Section = std::vector<std::pair<QString, QString>>;

    // A file that is missing or cannot be opened leaves the IniFile empty, so a later save creates
    // it from scratch.
    explicit IniFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        // Text mode turns CRLF into LF, and the bytes are read as UTF-8.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QString current; // keys before the first section belong to none
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            // A repeated header adds its keys to the existing section of that name.
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                current = line.mid(1, line.size() - 2).trimmed();
                section(current);
            } else if (!current.isEmpty() && !line.startsWith(u';')) {
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0)
                    section(current).emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            }
        }
    }

    // The pointer is into m_sections and becomes invalid once a section is added.
    const Section *find(const QString &name) const
    {
        for (const auto &[sectionName, keys] : m_sections)
            if (sectionName.compare(name, Qt::CaseInsensitive) == 0)
                return &keys;
        return nullptr;
    }

    // When a key appears twice, the first one wins.
    QString value(const QString &sectionName, const QString &key, const QString &fallback) const
    {
        if (const Section *s = find(sectionName))
            for (const auto &[k, v] : *s)
                if (k.compare(key, Qt::CaseInsensitive) == 0)
                    return v;
        return fallback;
    }

    // Appends an empty section when none matches. The returned reference is good only until the
    // next section is appended.
    Section &section(const QString &name)
    {
        for (auto &[sectionName, keys] : m_sections)
            if (sectionName.compare(name, Qt::CaseInsensitive) == 0)
                return keys;
        m_sections.emplace_back(name, Section());
        return m_sections.back().second;
    }

    // Removes every section whose name matches, ignoring case.
    void erase(const QString &name)
    {
        std::erase_if(m_sections, [&](const auto &s) { return s.first.compare(name, Qt::CaseInsensitive) == 0; });
    }

    // Keys and values are written unescaped, with a blank line between sections.
    void save(const QString &path) const
    {
        QByteArray text;
        for (const auto &[name, keys] : m_sections) {
            if (!text.isEmpty())
                text += '\n';
            text += '[' + name.toUtf8() + "]\n";
            for (const auto &[k, v] : keys)
                text += k.toUtf8() + '=' + v.toUtf8() + '\n';
        }
        // Creates the folder chain first, so the first save works without an existing config
        // folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed write leaves the old file
        // whole.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw Error(QStringLiteral("Cannot save the styles file %1: %2").arg(path, file.errorString()));
    }

private:
    std::vector<std::pair<QString, Section>> m_sections;
};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool readFlag(const IniFile &ini, const QString &section, const QString &key)
{
    // A missing key reads as "0". Only the value 1 counts as true, so "true" or "2" read as false.
    return ini.value(section, key, QStringLiteral("0")).toInt() == 1;
}

int readInt(const IniFile &ini, const QString &section, const QString &key, int fallback)
{
    bool ok = false;
    // A missing or non-numeric value, such as "12pt", gives the fallback.
    const int value = ini.value(section, key, QString()).toInt(&ok);
    return ok ? value : fallback;
}

// Drops every listing of the name, ignoring case, so re-adding it lists it once.
void removeListing(IniFile::Section &list, const QString &name)
{
    std::erase_if(list, [&](const auto &kv) { return kv.first.compare(name, Qt::CaseInsensitive) == 0; });
}

}

// On Linux, GenericConfigLocation is usually ~/.config.
QString DefaultStylesFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessivon/Corvanta/Styles.ini");
}

bool TStylesFile::Exists() const
{
    return QFileInfo::exists(m_path);
}

QStringList TStylesFile::StyleNames() const
{
    QStringList names;
    const IniFile ini(m_path);
    if (const IniFile::Section *list = ini.find(StyleSheets))
        for (const auto &kv : *list)
            names.append(kv.first);
    return names;
}

TStyle TStylesFile::Style(const QString &name) const
{
    const IniFile ini(m_path);
    TStyle style;
    // The name comes from the argument, not from the section's StyleName key.
    style.StyleName = name;
    style.FontFace = ini.value(name, QStringLiteral("FontFace"), style.FontFace);
    style.FontSize = readInt(ini, name, QStringLiteral("FontSize"), style.FontSize);
    // A negative, system colour passes through unchanged.
    style.Color = readInt(ini, name, QStringLiteral("Color"), style.Color);
    style.Bold = readFlag(ini, name, QStringLiteral("Bold"));
    style.Italic = readFlag(ini, name, QStringLiteral("Italic"));
    style.Underline = readFlag(ini, name, QStringLiteral("Underline"));
    style.Strikeout = readFlag(ini, name, QStringLiteral("Strikeout"));
    style.AlignLeft = readFlag(ini, name, QStringLiteral("AlignLeft"));
    style.AlignCenter = readFlag(ini, name, QStringLiteral("AlignCenter"));
    style.AlignRight = readFlag(ini, name, QStringLiteral("AlignRight"));
    style.Bullet = readFlag(ini, name, QStringLiteral("Bullet"));
    return style;
}

void TStylesFile::SaveStyle(const TStyle &style) const
{
    IniFile ini(m_path);
    const QString &name = style.StyleName;
    // Erasing first drops keys an older version of the section had, and the section is re-created
    // at the end of the file.
    ini.erase(name);
    IniFile::Section &list = ini.section(StyleSheets);
    removeListing(list, name);
    // Re-saving an existing style moves it to the end of the list.
    list.emplace_back(name, name);
    ini.section(name) = {
        {QStringLiteral("StyleName"), name},
        {QStringLiteral("FontFace"), style.FontFace},
        {QStringLiteral("FontSize"), QString::number(style.FontSize)},
        {QStringLiteral("Color"), QString::number(style.Color)},
        {QStringLiteral("Bold"), flag(style.Bold)},
        {QStringLiteral("Italic"), flag(style.Italic)},
        {QStringLiteral("Underline"), flag(style.Underline)},
        {QStringLiteral("Strikeout"), flag(style.Strikeout)},
        {QStringLiteral("AlignLeft"), flag(style.AlignLeft)},
        {QStringLiteral("AlignCenter"), flag(style.AlignCenter)},
        {QStringLiteral("AlignRight"), flag(style.AlignRight)},
        {QStringLiteral("Bullet"), flag(style.Bullet)},
    };
    ini.save(m_path);
}

void TStylesFile::DeleteStyle(const QString &name, const QStringList &remaining) const
{
    IniFile ini(m_path);
    ini.erase(name);
    // Erasing the section and re-creating it moves "StyleSheets" to the end of the file, listing
    // exactly the remaining names in their given order.
    ini.erase(StyleSheets);
    IniFile::Section &list = ini.section(StyleSheets);
    for (const QString &n : remaining)
        list.emplace_back(n, n);
    ini.save(m_path);
}

void TStylesFile::EnsureExists() const
{
    // Any existing file, even an empty one, is left as it is.
    if (Exists())
        return;
    TStyle standard;
    standard.StyleName = QStringLiteral("Standard");
    SaveStyle(standard);
}

}
