// Text panels (the pause menu) drawn over the picture on a canvas's own pixels, at the
// canvas's resolution: each 8 x 16 cell of the game's font as many canvas pixels over as the
// picture's scale allows. Plain C++, no SDL.
#pragma once

#include <cstdint>
#include <vector>

#include "hosting/canvas.h"

namespace moonbarr {

// Text cells: code-page-437 characters in the 16 text colours, on black.
struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t colour = 0;
  bool operator==(const TextCell&) const = default;
};
struct TextPanel {
  int columns = 0;
  int rows = 0;
  std::vector<TextCell> cells;  // row by row
  std::vector<int> tapRows;     // the rows a tap or a click acts on, top first
  bool operator==(const TextPanel&) const = default;
};

// Where the panel goes: centred on the picture, cut at the canvas's edges.
Area PanelArea(const TextPanel& panel, const Area& picture, int canvasWidth, int canvasHeight);

// Draws the panel on the canvas over the picture; returns the area it covers.
Area DrawPanel(const TextPanel& panel, const Area& picture, const Canvas& canvas);

}  // namespace moonbarr
