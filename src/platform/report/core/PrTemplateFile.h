#pragma once
// The text form of a template ("<layout>.prt"): UTF-8, one "Key = value" per line inside
// "Begin <Kind>" ... "End" blocks, after a first line "VZReport <version>". Properties are written
// in a fixed order; an image version's Bar2D only when it is not isNormal; pictures as PNG in
// base64. Keys this version does not know and comments are kept with their block and written back
// as they were; a block of unknown kind, blocks nested too deep and a damaged text raise
// EprTemplateError naming the line, as a newer version does.
#include "PrObjects.h"
#include "platform/text/Exceptions.h"

#include <QString>

namespace vz::report {

class EprTemplateError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int kTemplateVersion = 1;

QString SaveTemplateText(const TprTemplate& t);
// `source` names the text in error messages (the file name).
TprTemplate LoadTemplateText(const QString& text, const QString& source = QString());

} // namespace vz::report
