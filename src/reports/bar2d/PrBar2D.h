#pragma once
// 2D barcodes in report images: an image version whose source is a field and whose Bar2D is
// PDF417, QR code or DataMatrix prints the field's value as that symbol. BuildImagePicture builds
// the picture of any image version while a report is prepared; InstallBar2D makes it the report
// kit's picture builder.
#include "platform/report/core/PrReport.h"

#include <QImage>

#include <optional>

namespace vz {

using report::TprBar2D;
using report::TprImageObjRecVersion;
using report::TprReport;

// The picture of one image version (the prepared copy): a file, a binary field or a barcode of the
// evaluated field expression. Errors of the expression and of the PDF417 and DataMatrix encoders
// raise and end the preparation. A DataMatrix without the library gives no picture (the
// red-crossed box); nothing of the library is called then.
std::optional<QImage> BuildImagePicture(TprImageObjRecVersion& version, TprReport& report);

// Makes BuildImagePicture the kit's picture builder (once at start; again does no harm).
void InstallBar2D();

} // namespace vz
