/*
 * Captures the screen as an image and recognises characters by comparing pixels with the font's
 * glyphs. Text positions count from 1 and are turned into pixel positions before Decode looks at a
 * cell.
 */
#include "support/screen_reader.h"

#include "machine/font.h"

namespace moonbarr::test {

namespace {

// Matches the cell's pixels against the font; blanks and their twins read as ' '.
Cell Decode(const ScreenImage& image, int left, int top) {
  // Every glyph is unique but the three blanks (0, 32, 255); the blank comes first.
  for (int i = 0; i < 256; ++i) {
    // The search runs 32 to 255, then 0 to 31.
    const int code = (i + 32) % 256;
    const auto& glyph = kFontGlyphs[static_cast<std::size_t>(code)];
    int lit = -1;
    int dark = -1;
    bool fits = true;
    for (int y = 0; y < 16 && fits; ++y) {
      for (int x = 0; x < 8 && fits; ++x) {
        const int colour = image.At(left + x, top + y);
        // The first pixel of each kind sets its colour, and every later one must match it. A cell
        // of a single colour therefore fits the blank first, with that colour as its background.
        int& expected = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? lit : dark;
        if (expected == -1) expected = colour;
        fits = expected == colour;
      }
    }
    if (fits && lit != dark) {
      const bool blank = lit == -1;
      return {blank ? ' ' : code, lit, dark == -1 ? lit : dark};
    }
  }
  return {'?', -1, -1};
}

}  // namespace

Cell CellAt(int row, int column) {
  const ScreenImage image = CaptureScreen();
  const int width = image.width / 80;
  // In an image 640 wide a column is 8 pixels, so row 3, column 3 starts at x 16, y 32.
  return Decode(image, (column - 1) * width, (row - 1) * 16);
}

std::string TextAt(int row, int column, int length) {
  const ScreenImage image = CaptureScreen();
  const int width = image.width / 80;
  std::string text;
  for (int c = column; c < column + length; ++c) {
    text += static_cast<char>(Decode(image, (c - 1) * width, (row - 1) * 16).character);
  }
  return text;
}

bool ColouredAt(int row, int column, int length, int foreground) {
  for (int c = column; c < column + length; ++c) {
    const Cell cell = CellAt(row, c);
    if (cell.character != ' ' && cell.foreground != foreground) return false;
  }
  return true;
}

int PixelAt(int x, int y) {
  return CaptureScreen().At(x, y);
}

}  // namespace moonbarr::test
