// Text panels (the pause menu) drawn over the picture on the window's own pixels, at the
// window's resolution: each 8 x 16 cell of the game's font as many canvas pixels over as the
// picture's scale allows. Plain C++, no SDL.
#pragma once

#include <cstdint>

#include "menu.h"
#include "scaler.h"

namespace moonbarr {

// Where the panel goes: centred on the picture, cut at the canvas's edges.
Area PanelArea(const TextPanel& panel, const Area& picture, int canvasWidth, int canvasHeight);

// Draws the panel on the canvas (width x height pixels, pitch pixels from row to row) over
// the picture; returns the area it covers.
Area DrawPanel(const TextPanel& panel, const Area& picture, std::uint32_t* pixels, int width,
               int height, int pitch, const PixelFormat& format);

}  // namespace moonbarr
