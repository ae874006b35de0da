#pragma once
// Read-only INI files with the Windows profile rules: section and key names compared ignoring
// case, names and values trimmed, one pair of matching quotes around a value removed, lines that
// begin with ';' ignored, the first section and the first key of a name win. Bytes are
// Windows-1252 (a UTF-8 or UTF-16LE byte-order mark switches to that encoding). Backslashes,
// commas and ';' inside values are ordinary characters.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vz::text {

class IniFile {
public:
    IniFile() = default;
    // Reads `path`; a missing or unreadable file reads as empty (see exists()).
    explicit IniFile(const QString& path);

    // Parses INI text already decoded.
    static IniFile fromText(const QString& text);
    // Decodes INI bytes (Windows-1252 unless a byte-order mark says otherwise) and parses them.
    static IniFile fromBytes(const QByteArray& bytes);

    bool exists() const { return m_exists; }
    const QString& path() const { return m_path; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    // The value, or `def` when the section or the key is absent.
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    const Section* find(const QString& section) const;
    void parse(const QString& text);

    QString m_path;
    bool m_exists = false;
    QList<Section> m_sections;
};

// The existing file for `path`, matching its last component ignoring case (Windows file names)
// and accepting '\' as a separator; `path` unchanged when nothing matches.
QString resolveFileIgnoringCase(const QString& path);

} // namespace vz::text
