/*
 * Turns the machine's screen state into a picture made of colour indices and a palette of 16
 * colours. The screen mode picks the path: text is drawn from character cells and font bitmaps at
 * 720 by 400, graphics is a copy of the stored pixels at 640 by 480. Capturing leaves the machine
 * unchanged. ToArgb is a separate later step that resolves the indices into 32-bit colours.
 */
#include "machine/screen_image.h"

#include "machine/font.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {
constexpr int kTextCellWidth = 9;
constexpr std::uint8_t kLineGraphicsFirst = 192;
constexpr std::uint8_t kLineGraphicsLast = 223;

ScreenImage CaptureText(const Machine& machine) {
  ScreenImage image;
  image.width = kColumns * kTextCellWidth;
  image.height = kTextRows * kCellHeight;
  image.palette = kTextColours;
  image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
  // The loops run in the picture's own order, scan line by scan line, so one pointer that only
  // moves forward fills the whole buffer. Swapping the y and column loops would scramble it.
  std::uint8_t* out = image.indices.data();
  for (int row = 0; row < kTextRows; ++row) {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int column = 0; column < kColumns; ++column) {
        const TextCell& cell = machine.cells[row * kColumns + column];
        const std::uint8_t bits = kFontGlyphs[cell.character][y];
        // Colours 16..31 mean blinking; the mask draws them steady in the matching colour 0..15.
        const std::uint8_t fg = cell.foreground & 15;
        const std::uint8_t bg = cell.background;
        for (int x = 0; x < 8; ++x) *out++ = (bits & (0x80 >> x)) ? fg : bg;
        // The ninth column continues the line-drawing characters and is blank for the rest.
        const bool joins =
            cell.character >= kLineGraphicsFirst && cell.character <= kLineGraphicsLast;
        *out++ = (joins && (bits & 1)) ? fg : bg;
      }
    }
  }
  return image;
}

ScreenImage CaptureGraphics(const Machine& machine) {
  ScreenImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.indices = machine.pixels;
  for (std::size_t i = 0; i < 16; ++i) image.palette[i] = PaletteColour(machine.palette[i]);
  return image;
}

}  // namespace

const std::array<Rgb, 16> kTextColours = {{{0, 0, 0},
                                           {0, 0, 170},
                                           {0, 170, 0},
                                           {0, 170, 170},
                                           {170, 0, 0},
                                           {170, 0, 170},
                                           {170, 85, 0},
                                           {170, 170, 170},
                                           {85, 85, 85},
                                           {85, 85, 255},
                                           {85, 255, 85},
                                           {85, 255, 255},
                                           {255, 85, 85},
                                           {255, 85, 255},
                                           {255, 255, 85},
                                           {255, 255, 255}}};

Rgb PaletteColour(int value) {
  // Bits 0..2 are blue, green and red at two thirds; bits 3..5 add a third each.
  const auto level = [value](int strong, int weak) {
    // Value 20 has bits 2 and 4 set: red gets 85 * 2 = 170, green gets 85 * 1 = 85 and blue 0, the
    // same colour as entry 6 of kTextColours.
    return static_cast<std::uint8_t>(85 * (2 * ((value >> strong) & 1) + ((value >> weak) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

ScreenImage CaptureScreenOf(const Machine& machine) {
  return machine.mode == ScreenMode::kText ? CaptureText(machine) : CaptureGraphics(machine);
}

ScreenImage CaptureScreen() {
  return CaptureScreenOf(TheMachine());
}

void ToArgb(const ScreenImage& image, std::vector<std::uint32_t>& argb) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = image.palette[i];
    colours[i] = 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) |
                 (static_cast<std::uint32_t>(c.g) << 8) | c.b;
  }
  argb.resize(image.indices.size());
  // The mask keeps the lookup inside the 16 colours whatever the index byte holds.
  for (std::size_t i = 0; i < image.indices.size(); ++i) argb[i] = colours[image.indices[i] & 15];
}

}  // namespace moonbarr
