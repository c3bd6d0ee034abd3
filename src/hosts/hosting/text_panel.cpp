/*
 * Lays out framed panels of text cells and paints them over a picture on a canvas. FramedPanel
 * makes the grid, PutText fills cells in it, and DrawPanel turns each cell into an 8 by 16 glyph,
 * enlarged by a whole number that follows the picture's height. DrawPanel takes its clipped area
 * from PanelArea, so a caller can learn the same area without drawing.
 */
#include "hosting/text_panel.h"

#include <algorithm>
#include <utility>

#include "machine/font.h"
#include "machine/screen_image.h"
#include "machine/utf8.h"
#include "panel_font_table.h"

namespace moonbarr {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kPictureHeight = 480;

// Canvas pixels to a font pixel: the picture's own scale, in whole numbers, at least 1.
int Times(const Area& picture) {
  // A height of 1080 gives 2; 400 gives 0, raised to 1 because DrawPanel divides by the scale.
  return std::max(1, picture.height / kPictureHeight);
}

// The character of the cell that starts at byte `at` of UTF-8 text, which then moves past it.
char32_t NextCell(std::string_view utf8, std::size_t& at) {
  const auto character = NextCharacter(utf8, at);
  return character && !IsControlCharacter(*character) ? *character : kReplacementCharacter;
}

// The panel's own top left-hand corner on the canvas, which may lie off it.
std::pair<int, int> Origin(const TextPanel& panel, const Area& picture) {
  const int times = Times(picture);
  const int width = panel.columns * kCellWidth * times;
  const int height = panel.rows * kCellHeight * times;
  if (panel.place == PanelPlace::kCorner) {
    // One cell stays free at the right and at the top: at scale 2, a panel of 20 columns on a
    // picture 1440 wide starts 1440 - 320 - 16 = 1104 pixels in.
    return {picture.x + picture.width - width - kCellWidth * times,
            picture.y + kCellHeight * times};
  }
  return {picture.x + (picture.width - width) / 2, picture.y + (picture.height - height) / 2};
}

}  // namespace

// Needs at least one column and one row, as the corner cells are written whatever the size. The
// fill sets the frame colour; line changes characters only.
TextPanel FramedPanel(int columns, int rows) {
  TextPanel panel{columns, rows, {}};
  panel.cells.assign(static_cast<std::size_t>(columns) * rows, PanelCell{U' ', kFrameColour});
  const auto line = [&](int row, char32_t left, char32_t middle, char32_t right) {
    PanelCell* cells = panel.cells.data() + static_cast<std::ptrdiff_t>(row) * columns;
    cells[0].character = left;
    for (int column = 1; column < columns - 1; ++column) cells[column].character = middle;
    cells[columns - 1].character = right;
  };
  line(0, U'╔', U'═', U'╗');
  for (int row = 1; row < rows - 1; ++row) line(row, U'║', U' ', U'║');
  line(rows - 1, U'╚', U'═', U'╝');
  return panel;
}

const Glyph& PanelGlyph(char32_t character) {
  if (character >= U' ' && character < U'\x7F') return kFontGlyphs[character];
  // The search needs kPanelFont in rising order of character. Its last entry also serves for
  // characters found nowhere.
  const auto found = std::lower_bound(
      kPanelFont.begin(), kPanelFont.end(), character,
      [](const PanelFontGlyph& glyph, char32_t wanted) { return glyph.character < wanted; });
  if (found != kPanelFont.end() && found->character == character) return found->rows;
  const int code = CodeFromUnicode(character);
  if (code >= 0) return kFontGlyphs[static_cast<std::size_t>(code)];
  return kPanelFont.back().rows;
}

int TextWidth(std::string_view utf8) {
  int cells = 0;
  for (std::size_t at = 0; at < utf8.size(); NextCell(utf8, at)) ++cells;
  return cells;
}

int PutText(TextPanel& panel, int row, int column, int width, std::string_view utf8,
            std::uint8_t colour) {
  // Only the right edge is guarded here: row must lie in the panel and column must not be
  // negative.
  width = std::clamp(width, 0, std::max(0, panel.columns - column));
  const int cells = TextWidth(utf8);
  // Too long, the end (a path's file name) keeps the larger half.
  const bool shortened = cells > width;
  // One cell goes to the ellipsis. Ten characters in a width of 6 give head 2 and tail 3; a width
  // of 1 leaves the ellipsis alone, and 0 writes nothing.
  const int head = shortened ? std::max(0, width - 1) / 2 : cells;
  const int tail = shortened ? std::max(0, width - 1 - head) : 0;
  PanelCell* const start =
      panel.cells.data() + static_cast<std::ptrdiff_t>(row) * panel.columns + column;
  PanelCell* next = start;
  std::size_t at = 0;
  for (int cell = 0; cell < cells; ++cell) {
    const char32_t character = NextCell(utf8, at);
    if (shortened && cell == head && width > 0) *next++ = {kEllipsis, colour};
    if (cell < head || cell >= cells - tail) *next++ = {character, colour};
  }
  return static_cast<int>(next - start);
}

Area PanelArea(const TextPanel& panel, const Area& picture, int canvasWidth, int canvasHeight) {
  const int times = Times(picture);
  const int width = panel.columns * kCellWidth * times;
  const int height = panel.rows * kCellHeight * times;
  const auto [x, y] = Origin(panel, picture);
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  // A panel wholly off the canvas can get a negative size, with which DrawPanel's pixel loops run
  // zero times.
  return {left, top, std::min(canvasWidth, x + width) - left,
          std::min(canvasHeight, y + height) - top};
}

Area DrawPanel(const TextPanel& panel, const Area& picture, const Canvas& canvas) {
  const Area area = PanelArea(panel, picture, canvas.width, canvas.height);
  const int times = Times(picture);
  const int cellWidth = kCellWidth * times;
  const int cellHeight = kCellHeight * times;
  const auto [originX, originY] = Origin(panel, picture);
  std::uint32_t colours[16];
  for (std::size_t i = 0; i < 16; ++i) colours[i] = Packed(kTextColours[i], canvas.format);
  for (int row = 0; row < panel.rows; ++row) {
    const int top = originY + row * cellHeight;
    const int firstY = std::max(top, area.y);
    const int endY = std::min(top + cellHeight, area.y + area.height);
    for (int column = 0; column < panel.columns; ++column) {
      const PanelCell& cell = panel.cells[static_cast<std::size_t>(row) * panel.columns + column];
      const Glyph& glyph = PanelGlyph(cell.character);
      const std::uint32_t lit = colours[cell.colour & 15];
      const int left = originX + column * cellWidth;
      const int firstX = std::max(left, area.x);
      const int endX = std::min(left + cellWidth, area.x + area.width);
      for (int y = firstY; y < endY; ++y) {
        // top and left are the cell's unclipped corner, so a cell cut by the canvas edge still
        // shows the right part of its glyph.
        const std::uint8_t bits = glyph[static_cast<std::size_t>((y - top) / times)];
        std::uint32_t* line = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch;
        for (int x = firstX; x < endX; ++x) {
          // The top bit is the leftmost pixel: at scale 2, x - left = 5 is font pixel 2, mask
          // 0x20. Unlit pixels are painted too, so the picture does not show through.
          line[x] = (bits & (0x80 >> ((x - left) / times))) != 0 ? lit : colours[0];
        }
      }
    }
  }
  return area;
}

}  // namespace moonbarr
