#pragma once
// Writing and reading the lines of the template text (PrTemplateFile.h): the writer of "Key = value"
// lines and "Begin"/"End" blocks, the reader that splits the text into lines and parses values
// with errors naming the line. Used by the template file and by each object kind (PrKinds.h).
#include "PrObjects.h"
#include "PrTemplateFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vz::report {

QString TemplateQuoted(const QString& s);
QString TemplateNumber(double v);
QString TemplateBool(bool b);
QString TemplateColor(const QColor& c);

class TemplateWriter {
public:
    QString out;
    int depth = 0;
    void line(const QString& s) { out += QString(depth * 2, u' ') + s + u'\n'; }
    void kv(const char* key, const QString& value)
    {
        line(QLatin1String(key) + QLatin1String(" = ") + value);
    }
    void begin(const char* kind)
    {
        line(QLatin1String("Begin ") + QLatin1String(kind));
        ++depth;
    }
    void end()
    {
        --depth;
        line(QStringLiteral("End"));
    }
    // Lines kept as they were read (unknown keys, comments).
    void kept(const QStringList& lines)
    {
        for (const QString& s : lines) line(s);
    }
    // Name and geometry, shared by every object.
    void rect(const TprObj& o);
    void frame(const TprFrame& f);
};

struct TemplateLine {
    int number = 0;
    QString key;   // "Begin", "End", "#" (a comment) or a property name
    QString value; // raw value text (Begin: the kind)
    QString text;  // the line as written, without its indentation
};

class TemplateReader {
public:
    TemplateReader(const QString& text, const QString& source);

    [[noreturn]] void error(const TemplateLine& l, const QString& what) const;

    bool atEnd() const { return m_pos >= m_lines.size(); }
    const TemplateLine& next();

    // Reads the lines of a block up to its End: properties go to `prop`, nested blocks to `block`
    // (which must read up to that block's End). What is not read would be lost at the next save: a
    // property `prop` does not take (it returns false) and a comment go to `unknown`, to be written
    // back as they were; a nested block that `block` does not take (or any nested block when it is
    // null) is refused.
    void readBlock(const std::function<bool(const TemplateLine&)>& prop,
                   const std::function<bool(const TemplateLine&)>& block, QStringList& unknown);
    // Refuses a block of a kind this version does not know.
    [[noreturn]] void unknownBlock(const TemplateLine& l) const;
    // Blocks nested deeper than this are refused (reading recurses once per level).
    static constexpr int kMaxDepth = 16;

    // ---- value parsers ----
    QString str(const TemplateLine& l) const;
    double number(const TemplateLine& l) const;
    bool boolean(const TemplateLine& l) const;
    QColor color(const TemplateLine& l) const;
    template <size_t N>
    int enumValue(const TemplateLine& l, const char* const (&names)[N]) const
    {
        for (size_t i = 0; i < N; ++i)
            if (l.value.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return int(i);
        unknownValue(l);
    }
    [[noreturn]] void unknownValue(const TemplateLine& l) const;

    // Name and geometry shared by every object; true when the line was one of them.
    bool rect(const TemplateLine& l, TprObj& o) const;
    bool frame(const TemplateLine& l, TprFrame& f) const;

private:
    QString m_source;
    std::vector<TemplateLine> m_lines;
    size_t m_pos = 0;
    int m_depth = 0;
};

// The line's key is `key`, ignoring case.
bool IsTemplateKey(const TemplateLine& l, const char* key);

} // namespace vz::report
