#include "hosting/text_panel.h"

#include <algorithm>

#include "machine/font.h"
#include "machine/screen_image.h"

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
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int panelY = (y - originY) / times;
    const int row = panelY / kCellHeight;
    std::uint32_t* line = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch;
    for (int x = area.x; x < area.x + area.width; ++x) {
      const int panelX = (x - originX) / times;
      const TextCell& cell =
          panel.cells[static_cast<std::size_t>(row) * panel.columns + panelX / kCellWidth];
      const std::uint8_t bits = kFontGlyphs[cell.character][panelY % kCellHeight];
      const bool lit = (bits & (0x80 >> (panelX % kCellWidth))) != 0;
      line[x] = lit ? colours[cell.colour & 15] : colours[0];
    }
  }
  return area;
}

}  // namespace moonbarr
