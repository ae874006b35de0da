#pragma once
// DataMatrix (ECC 200) pictures through libdmtx: options, encoding into a 24-bit bitmap, rotation.
#include "platform/text/Exceptions.h"

#include <QImage>
#include <QString>

namespace vz {

class EDataMatrixException : public Exception {
public:
    using Exception::Exception;
};

struct TDataMatrixOptions {
    int ModuleSize = 5;   // pixels per module
    int MarginSize = 10;  // pixels of white margin around the symbol
    int Scheme = -1;      // encodation scheme: -1 best automatic, 0 ASCII, ...
    int Rotation = 0;     // 0, 90, 180 or 270 degrees
    int SizeRequest = -2; // -2 square of automatic size, -1 any shape, 0.. a fixed size index
    int Mosaic = 0;       // 1: colour mosaic, otherwise a plain symbol
    // Colours carried with the options; the encoder always draws black on white.
    int ForeColor[3] = {0, 0, 0};
    int BackColor[3] = {255, 255, 255};
};

// Fills `Options` with the defaults above.
void DataMatrixDefaultOptions(TDataMatrixOptions& Options);

// Encodes `Text` (its first 4095 characters, as Windows-1252 bytes) into `Bitmap` (24 bits per pixel,
// black modules, white margin). Raises EDataMatrixException for an empty text, a text libdmtx cannot
// encode, a bad rotation, or when libdmtx is not available.
void EncodeDataMatrix(const QString& Text, QImage& Bitmap, TDataMatrixOptions Options);

// Rotates a bitmap in place by 0, 90, 180 or 270 degrees; any other value raises EDataMatrixException.
void RotateDataMatrixBitmap(int Degrees, QImage& Bitmap);

} // namespace vz
