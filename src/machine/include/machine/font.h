// The 8 x 16 code-page-437 font shared by the text and graphics screens.
#pragma once

#include <array>
#include <cstdint>

namespace moonbarr {

// Sixteen rows per glyph, top first; bit 7 is the leftmost pixel.
extern const std::array<std::array<std::uint8_t, 16>, 256> kFontGlyphs;

// The Unicode character that each code of the PC character set shows.
extern const std::array<char32_t, 256> kCodePage437;

// The code of a Unicode character in the PC character set, or -1 if it has none.
int CodeFromUnicode(char32_t ch);

}  // namespace moonbarr
