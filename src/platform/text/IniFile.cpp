/*
 * Loads INI content from a file path, from raw bytes or from decoded text, and answers lookups
 * against it. The path constructor and fromBytes both go through fromText, which calls parse;
 * parse rebuilds the ordered list of sections, each holding its key/value pairs in file order.
 * Every lookup goes through find, a linear scan that returns the first section whose name matches
 * the trimmed argument ignoring case. Duplicate sections and duplicate keys are kept in the list,
 * but lookups never reach them. resolveFileIgnoringCase is a separate helper that finds a file
 * whose name differs only in letter case.
 */
#include "IniFile.h"

#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vz::text {

IniFile::IniFile(const QString& path) : m_path(path)
{
    // A missing path, a directory or a file that fails to open all leave the object empty, with
    // exists() false.
    if (!QFileInfo(path).isFile()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Parsing fills a temporary object, and only its sections are moved in, so m_path keeps the
    // path given here.
    IniFile parsed = fromBytes(f.readAll());
    m_sections = std::move(parsed.m_sections);
    m_exists = true;
}

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    QString text;
    // The byte-order mark is cut before decoding so that it does not end up as a U+FEFF glued to
    // the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.mid(2));
    } else {
        text = fromWin1252(bytes);
    }
    return fromText(text);
}

static QString unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar a = v.front(), b = v.back();
        // Quotes are removed only when both ends carry the same kind: "x' stays as it is, and a
        // single quote character (size 1) stays too.
        if ((a == u'"' || a == u'\'') && a == b) return v.mid(1, v.size() - 2);
    }
    return v;
}

void IniFile::parse(const QString& text)
{
    m_sections.clear();
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The test is pos <= n, not <, so a last line without a line break is still read; after it pos
    // becomes n + 1.
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString line = text.mid(pos, end - pos).trimmed();
        // CRLF counts as one break, and a lone CR or a lone LF also ends a line: "a\r\nb" gives
        // the lines "a" and "b", with no empty line between them.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        pos = end + 1;

        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without ']' the rest of the line becomes the name; text after ']' is ignored, so
            // "[Geral] x" gives "Geral".
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            m_sections.append(Section{name, {}});
            // current is taken again after each append, because appending to m_sections can move
            // the elements already stored.
            current = &m_sections.last();
            continue;
        }
        // Pairs that come before the first section header are dropped.
        if (!current) continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 drops lines that have no '=' and lines that start with '='.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) continue;
        // Only the first '=' splits the line, so "k=a=b" gives "a=b". The value is trimmed before
        // unquoting, so spaces inside the quotes are kept.
        current->entries.append({key, unquote(line.mid(eq + 1).trimmed())});
    }
}

const IniFile::Section* IniFile::find(const QString& section) const
{
    const QString want = section.trimmed();
    for (const Section& s : m_sections)
        if (s.name.compare(want, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const
{
    return find(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    if (!s) return false;
    const QString want = key.trimmed();
    for (const auto& e : s->entries)
        if (e.first.compare(want, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = find(section);
    if (!s) return def;
    const QString want = key.trimmed();
    for (const auto& e : s->entries)
        if (e.first.compare(want, Qt::CaseInsensitive) == 0) return e.second;
    return def;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : m_sections) out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries) out << e.first;
    return out;
}

QString resolveFileIgnoringCase(const QString& path)
{
    if (path.isEmpty()) return path;
    QString p = path;
    p.replace(u'\\', u'/');
    // Backslashes are already turned into '/' here, so a path that names a file as written comes
    // back in that form.
    if (QFileInfo(p).isFile()) return p;
    const QFileInfo fi(p);
    QDir dir = fi.dir();
    // The directory part must exist exactly as written; only the last component is matched
    // ignoring case. When nothing matches, the original path, backslashes included, is returned.
    if (!dir.exists()) return path;
    const QString name = fi.fileName();
    // Hidden and system entries are listed so that dot-files can still match, while folders are
    // left out.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return path;
}

} // namespace vz::text
