// Text panels (the pause menu) drawn over the picture on a canvas's own pixels, at the
// canvas's resolution: each 8 x 16 cell as many canvas pixels over as the picture's scale
// allows. The characters of the PC's character set take the game's own glyphs, and the text
// of people's paths and names (Latin, Greek, Cyrillic, typeset punctuation) glyphs of the
// same VGA style. Plain C++, no SDL.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hosting/canvas.h"

namespace moonbarr {

// Text cells: a Unicode character each, in the 16 text colours, on black.
struct PanelCell {
  char32_t character = U' ';
  std::uint8_t colour = 0;
  bool operator==(const PanelCell&) const = default;
};
// Where a panel stands over the picture: in its middle, or in its top right-hand corner a
// cell's width and height in from its edges.
enum class PanelPlace { kCentre, kCorner };
struct TextPanel {
  int columns = 0;
  int rows = 0;
  std::vector<PanelCell> cells;  // row by row
  PanelPlace place = PanelPlace::kCentre;
  std::vector<int> tapRows = {};  // the rows a tap or a click acts on, top first
  bool operator==(const TextPanel&) const = default;
};

// The panels' colours, as the game's own screens use them: a frame like the final rating's,
// a yellow heading, light cyan names, light green values, white messages.
inline constexpr std::uint8_t kFrameColour = 13;
inline constexpr std::uint8_t kHeadingColour = 14;
inline constexpr std::uint8_t kNameColour = 11;
inline constexpr std::uint8_t kChosenColour = 14;
inline constexpr std::uint8_t kValueColour = 10;
inline constexpr std::uint8_t kFixedColour = 8;
inline constexpr std::uint8_t kHintColour = 6;
inline constexpr std::uint8_t kNoteColour = 12;
inline constexpr std::uint8_t kMessageColour = 15;

// A panel of this size drawn as the game's boxes are: a double frame around a cleared inside.
TextPanel FramedPanel(int columns, int rows);

// What a panel shows for a character it has no glyph for, and for bytes that are not UTF-8.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';
inline constexpr char32_t kEllipsis = U'\u2026';

// Sixteen rows, top first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

// The glyph a panel draws for the character: the game's own for the PC's character set,
// else the panel font's, else the replacement character's.
const Glyph& PanelGlyph(char32_t character);

// The cells UTF-8 text takes: one a character, and one for each byte that is not UTF-8.
int TextWidth(std::string_view utf8);

// Writes UTF-8 text on the panel's row from the column (0 or more) on, in at most width
// cells and no further than the row's end; returns the cells written. Bytes that are not
// UTF-8 and control characters show as the replacement character. Text too long for its
// width loses its middle to an ellipsis, so that both its beginning and its end (a path's
// file name) show.
int PutText(TextPanel& panel, int row, int column, int width, std::string_view utf8,
            std::uint8_t colour);

// Where the panel goes: at its place over the picture, cut at the canvas's edges.
Area PanelArea(const TextPanel& panel, const Area& picture, int canvasWidth, int canvasHeight);

// Draws the panel on the canvas over the picture; returns the area it covers.
Area DrawPanel(const TextPanel& panel, const Area& picture, const Canvas& canvas);

}  // namespace moonbarr
