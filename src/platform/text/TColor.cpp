/*
 * Converts Delphi TColor values to QColor and back. A system colour is looked up in a fixed table
 * by its low byte, and plain colours are unpacked from BBGGRR order.
 */
#include "TColor.h"

#include <array>

namespace vz::text {

namespace {
// Windows' classic system colours (RGB), indexed by the low byte of a system TColor.
constexpr std::array<QRgb, 25> kSystem = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1,
};
} // namespace

QColor toQColor(TColor c)
{
    // clNone and clDefault are tested first because neither carries the system-colour high byte.
    if (c == clNone) return QColor(0, 0, 0, 0);
    if (c == clDefault) return QColor(kSystem[5]);
    if ((c & clSystemColor) == clSystemColor) {
        const int idx = c & 0xFF;
        // A system index past the 25 table entries, such as clSystemColor | 30, gives black.
        return idx < int(kSystem.size()) ? QColor(kSystem[idx]) : QColor(Qt::black);
    }
    // The high byte of any other value is ignored. For example, 0x00563412 gives red 0x12, green
    // 0x34 and blue 0x56.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor fromQColor(const QColor& c)
{
    // Any other alpha is dropped, and the result is always a plain RGB value, never a system
    // colour.
    if (!c.isValid() || c.alpha() == 0) return clNone;
    return rgbColor(c.red(), c.green(), c.blue());
}

} // namespace vz::text
