#pragma once
// The template model: page settings, bands and the objects on them (memo, image, line,
// rectangle). A template is plain data; preparation reads it and never changes it.
#include "PrTypes.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vz::report {

class TprObj {
public:
    enum class Kind { Memo, Image, Line, Shape };
    virtual ~TprObj() = default;
    virtual Kind kind() const = 0;
    virtual std::unique_ptr<TprObj> clone() const = 0;

    QString Name;
    QRectF Rect; // mm, relative to the band's top-left corner
    // Lines of the object's block this version does not read (keys of another version, comments),
    // written back as they were.
    QStringList UnknownLines;
};

// Text with [expression] parts.
class TprMemoObj : public TprObj {
public:
    Kind kind() const override { return Kind::Memo; }
    std::unique_ptr<TprObj> clone() const override { return std::make_unique<TprMemoObj>(*this); }

    QStringList Lines;
    TprFont Font;
    TprHAlign HAlign = TprHAlign::Left;
    TprVAlign VAlign = TprVAlign::Top;
    bool WordWrap = true;
    // The object (and its band) grows to hold the whole text.
    bool AutoHeight = false;
    QColor FillColor; // invalid: transparent
    TprFrame Frame;
};

// Data of one version of an image object.
class TprImageObjRecVersion {
public:
    // Copies every property from another version.
    void Assign(const TprImageObjRecVersion& Source);

    TprImageSource ImageSource = TprImageSource::isPicture;
    QImage Picture; // null: no graphic
    QString FileName;
    QString DBFieldName;
    TprImageDrawMode DrawMode = TprImageDrawMode::prdmCenter;
    QColor FillColor; // invalid (clNone): no fill
    TprBar2D Bar2D = isNormal;
    TprFrame Frame;
    QStringList UnknownLines; // as TprObj's
};

class TprImageObj : public TprObj {
public:
    TprImageObj() { Versions.resize(1); }
    Kind kind() const override { return Kind::Image; }
    std::unique_ptr<TprObj> clone() const override { return std::make_unique<TprImageObj>(*this); }
    TprImageObjRecVersion& DefVersion() { return Versions.front(); }
    const TprImageObjRecVersion& DefVersion() const { return Versions.front(); }

    std::vector<TprImageObjRecVersion> Versions; // at least one; the first is drawn
};

// A straight line from the rectangle's top-left to its bottom-right corner (a horizontal or
// vertical line has a rectangle of height or width 0).
class TprLineObj : public TprObj {
public:
    Kind kind() const override { return Kind::Line; }
    std::unique_ptr<TprObj> clone() const override { return std::make_unique<TprLineObj>(*this); }
    QColor Color = Qt::black;
    double Width = 0.2; // mm
};

// A rectangle.
class TprShapeObj : public TprObj {
public:
    Kind kind() const override { return Kind::Shape; }
    std::unique_ptr<TprObj> clone() const override { return std::make_unique<TprShapeObj>(*this); }
    QColor FillColor; // invalid: not filled
    QColor LineColor = Qt::black;
    double LineWidth = 0.2; // mm
};

class TprBand {
public:
    TprBand() = default;
    TprBand(const TprBand& o);
    TprBand& operator=(const TprBand& o);
    TprBand(TprBand&&) noexcept = default;
    TprBand& operator=(TprBand&&) noexcept = default;

    TprBandType Type = TprBandType::MasterData;
    QString Name;
    double Height = 10;  // mm
    QString DataSetName; // data bands: the data set whose records repeat the band
    std::vector<std::unique_ptr<TprObj>> Objects;
    QStringList UnknownLines; // as TprObj's

    template <class T>
    T* Add(const QRectF& rect)
    {
        auto o = std::make_unique<T>();
        o->Rect = rect;
        T* p = o.get();
        Objects.push_back(std::move(o));
        return p;
    }
};

struct TprPageSettings {
    double Width = 210;  // mm (A4)
    double Height = 297; // mm
    double MarginLeft = 10;
    double MarginTop = 10;
    double MarginRight = 10;
    double MarginBottom = 10;
    bool Landscape = false;
    QStringList UnknownLines; // as TprObj's
    double PaperWidth() const { return Landscape ? Height : Width; }
    double PaperHeight() const { return Landscape ? Width : Height; }
    bool operator==(const TprPageSettings&) const = default;
};

class TprTemplate {
public:
    QString Title;
    TprPageSettings Page;
    std::vector<TprBand> Bands;
    QStringList UnknownLines; // outside the blocks; as TprObj's

    TprBand& AddBand(TprBandType type, double height, const QString& dataSet = QString())
    {
        TprBand b;
        b.Type = type;
        b.Height = height;
        b.DataSetName = dataSet;
        Bands.push_back(std::move(b));
        return Bands.back();
    }
    void Clear()
    {
        Title.clear();
        Page = TprPageSettings();
        Bands.clear();
        UnknownLines.clear();
    }
};

} // namespace vz::report
