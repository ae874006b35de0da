/*
 * Copy operations for the template model: Assign copies an image version field by field, and a
 * band's copy deep-copies its objects through their virtual clone, so copies never share objects.
 */
#include "PrObjects.h"

namespace vz::report {

void TprImageObjRecVersion::Assign(const TprImageObjRecVersion& Source)
{
    ImageSource = Source.ImageSource;
    FileName = Source.FileName;
    DBFieldName = Source.DBFieldName;
    DrawMode = Source.DrawMode;
    FillColor = Source.FillColor;
    Picture = Source.Picture;
    Bar2D = Source.Bar2D;
    // The base version's properties.
    Frame = Source.Frame;
    UnknownLines = Source.UnknownLines;
}

TprBand::TprBand(const TprBand& o)
{
    *this = o;
}

TprBand& TprBand::operator=(const TprBand& o)
{
    if (this == &o) return *this;
    Type = o.Type;
    Name = o.Name;
    Height = o.Height;
    DataSetName = o.DataSetName;
    UnknownLines = o.UnknownLines;
    // The old objects go first; the self-check above keeps a self-assignment from emptying the
    // source.
    Objects.clear();
    Objects.reserve(o.Objects.size());
    for (const auto& obj : o.Objects) Objects.push_back(obj->clone());
    return *this;
}

} // namespace vz::report
