#pragma once
// The kinds of template objects and bands, each described once: its name in the template text, how
// it writes and reads its properties there, how preparation lays it out into drawing primitives,
// how the designer shows it and what the designer gives a new one. The template file, the
// preparation and the designer go through these tables: a new kind is its class in PrObjects.h
// and its entry in PrKinds.cpp.
#include "PrObjects.h"
#include "PrPrepared.h"

#include <QColor>
#include <QSizeF>

#include <memory>
#include <span>
#include <vector>

namespace vz::report {

class TemplateReader;
class TemplateWriter;

// What laying an object out needs from the preparation.
class IprLayoutContext {
public:
    virtual ~IprLayoutContext() = default;
    // The memo's text with its expressions expanded.
    virtual QString MemoText(const TprMemoObj& m) = 0;
    // Builds the picture of a prepared copy of an image version whose source is not isPicture.
    virtual void BuildPicture(TprImageObjRecVersion& v) = 0;
};

// A band laid out: its primitives (rectangles relative to the band) and its height, grown by
// the objects that grow it.
struct TprLaidBand {
    std::vector<TprPrimitive> Primitives;
    double Height = 0;
};

struct TprObjKind {
    TprObj::Kind Kind;
    const char* BlockName; // "Begin <BlockName>" in the template text
    std::unique_ptr<TprObj> (*Create)();
    void (*Write)(TemplateWriter& w, const TprObj& o);
    // Reads the object's block up to its End.
    void (*Read)(TemplateReader& r, TprObj& o);
    // Preparation: the object's primitives over the data.
    void (*Layout)(const TprObj& o, IprLayoutContext& c, TprLaidBand& band);
    // Designer: the object's primitives as designed (texts as written, stored pictures only),
    // drawn by the same renderer as the prepared pages.
    void (*Design)(const TprObj& o, std::vector<TprPrimitive>& out);
    // Designer: the text shown over the object (its source), empty when none.
    QString (*DesignCaption)(const TprObj& o);
    // Designer: the outline marking the object's place on the sides its frame leaves open.
    QColor OutlineColor;
    Qt::PenStyle OutlineStyle;
    // Designer: the insert command, the prefix of a new object's name and its size (mm).
    const char* ToolCaption;
    const char* NamePrefix;
    QSizeF NewSize;
    // A width or height of 0 is allowed (a line).
    bool MayBeFlat;
};

// Every object kind, in the designer's order.
std::span<const TprObjKind> ObjectKinds();
const TprObjKind& KindOf(TprObj::Kind kind);
inline const TprObjKind& KindOf(const TprObj& o)
{
    return KindOf(o.kind());
}
// The kind of a template text's block (ignoring case); nullptr when none.
const TprObjKind* FindObjectKind(const QString& blockName);

struct TprBandKind {
    TprBandType Type;
    const char* FileName; // "Type = <FileName>" in the template text
    const char* Caption;  // the designer's
    // Place among the bands: title and page header first, data bands in the middle in the order
    // added, summary and page footer last.
    int Rank;
    // Repeats for each record of its data set.
    bool IsData;
    double NewHeight; // mm, of a band the designer adds
};

// Every band kind, in the order of TprBandType.
std::span<const TprBandKind> BandKinds();
const TprBandKind& KindOf(TprBandType type);

} // namespace vz::report
