#include "hosting/text_panel.h"

#include <algorithm>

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
  return std::max(1, picture.height / kPictureHeight);
}

}  // namespace

const Glyph& PanelGlyph(char32_t character) {
  const auto fromTable = [](char32_t wanted) -> const Glyph* {
    const auto found = std::lower_bound(
        kPanelFont.begin(), kPanelFont.end(), wanted,
        [](const PanelFontGlyph& glyph, char32_t c) { return glyph.character < c; });
    return found != kPanelFont.end() && found->character == wanted ? &found->rows : nullptr;
  };
  if (character >= U' ' && character < U'\x7F') return kFontGlyphs[character];
  if (const Glyph* glyph = fromTable(character)) return *glyph;
  const int code = CodeFromUnicode(character);
  if (code >= 0) return kFontGlyphs[static_cast<std::size_t>(code)];
  return kPanelFont.back().rows;
}

std::u32string CellText(std::string_view utf8) {
  std::u32string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto character = NextCharacter(utf8, at);
    text += character && !IsControlCharacter(*character) ? *character : kReplacementCharacter;
  }
  return text;
}

std::u32string ShortenedInTheMiddle(std::u32string_view text, int width) {
  const auto cells = static_cast<std::size_t>(std::max(0, width));
  if (text.size() <= cells) return std::u32string(text);
  if (cells == 0) return {};
  // The end, a path's file name, gets the larger half.
  const std::size_t head = (cells - 1) / 2;
  const std::size_t tail = cells - 1 - head;
  return std::u32string(text.substr(0, head)) + kEllipsis +
         std::u32string(text.substr(text.size() - tail));
}

Area PanelArea(const TextPanel& panel, const Area& picture, int canvasWidth, int canvasHeight) {
  const int times = Times(picture);
  const int width = panel.columns * kCellWidth * times;
  const int height = panel.rows * kCellHeight * times;
  const int x = picture.x + (picture.width - width) / 2;
  const int y = picture.y + (picture.height - height) / 2;
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  return {left, top, std::min(canvasWidth, x + width) - left,
          std::min(canvasHeight, y + height) - top};
}

Area DrawPanel(const TextPanel& panel, const Area& picture, const Canvas& canvas) {
  const Area area = PanelArea(panel, picture, canvas.width, canvas.height);
  const int times = Times(picture);
  const int panelWidth = panel.columns * kCellWidth * times;
  const int panelHeight = panel.rows * kCellHeight * times;
  // The panel's own corner, which may lie off the canvas.
  const int originX = picture.x + (picture.width - panelWidth) / 2;
  const int originY = picture.y + (picture.height - panelHeight) / 2;
  std::uint32_t colours[16];
  for (std::size_t i = 0; i < 16; ++i) colours[i] = Packed(kTextColours[i], canvas.format);
  std::vector<const Glyph*> glyphs;
  glyphs.reserve(panel.cells.size());
  for (const TextCell& cell : panel.cells) glyphs.push_back(&PanelGlyph(cell.character));
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int panelY = (y - originY) / times;
    const int row = panelY / kCellHeight;
    std::uint32_t* line = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch;
    for (int x = area.x; x < area.x + area.width; ++x) {
      const int panelX = (x - originX) / times;
      const std::size_t at = static_cast<std::size_t>(row) * panel.columns + panelX / kCellWidth;
      const TextCell& cell = panel.cells[at];
      const std::uint8_t bits = (*glyphs[at])[panelY % kCellHeight];
      const bool lit = (bits & (0x80 >> (panelX % kCellWidth))) != 0;
      line[x] = lit ? colours[cell.colour & 15] : colours[0];
    }
  }
  return area;
}

}  // namespace moonbarr
