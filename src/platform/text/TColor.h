/*
 * Defines TColor as a 32-bit integer laid out like Delphi's, with the named standard and system
 * colours and the two conversions to QColor. rgbColor packs red into the low byte and blue into
 * the third byte, matching Delphi's RGB(). toQColor and fromQColor, defined elsewhere, turn these
 * values into QColor and back. A value whose top byte equals clSystemColor names a palette entry
 * by its low byte, not an RGB triple.
 */
#pragma once
// Delphi TColor (0x00BBGGRR, or a system colour 0xFF0000nn) to QColor.
#include <QColor>
#include <cstdint>

namespace vz::text {

using TColor = std::int32_t;

// Each plain colour is written 0x00BBGGRR, so clRed is 0x0000FF and clBlue is 0xFF0000.
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
// System colours.
constexpr TColor clSystemColor = std::int32_t(0xFF000000);
// The low byte is the index into the system palette, from 0 to 24.
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6,
                 clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8,
                 clCaptionText = clSystemColor | 9, clActiveBorder = clSystemColor | 10,
                 clInactiveBorder = clSystemColor | 11, clAppWorkSpace = clSystemColor | 12,
                 clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14,
                 clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16,
                 clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20,
                 cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22,
                 clInfoText = clSystemColor | 23, clInfoBk = clSystemColor | 24;
// Neither value has the system-colour top byte, so toQColor checks both before the system test.
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// RGB order as Delphi's RGB(r, g, b).
constexpr TColor rgbColor(int r, int g, int b)
{
    // Each component is masked to 8 bits, so rgbColor(256, 0, 0) packs as red 0.
    return TColor((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF));
}
// clNone gives a transparent QColor; system colours use Windows' classic palette.
QColor toQColor(TColor c);
// A fully transparent or invalid QColor gives clNone; alpha is otherwise lost.
TColor fromQColor(const QColor& c);

} // namespace vz::text
