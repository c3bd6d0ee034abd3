// Pictures of the machine's screen, for the hosts to show and save.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace moonbarr {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// One colour index per pixel, row by row, and the 16 colours the indices stand for.
// The text screen is 720 x 400 (cells of 9 x 16), the graphics screen 640 x 480.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::array<Rgb, 16> palette{};
  std::uint8_t At(int x, int y) const {
    return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
  }
};

// The 16 colours of the text screen.
extern const std::array<Rgb, 16> kTextColours;

// The colour a six-bit palette value shows.
Rgb PaletteColour(int value);

// What the screen shows now.
ScreenImage CaptureScreen();

// Fills argb (width x height values, 0xAARRGGBB) with the picture's colours.
void ToArgb(const ScreenImage& image, std::vector<std::uint32_t>& argb);

}  // namespace moonbarr
