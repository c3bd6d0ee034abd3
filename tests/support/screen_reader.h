// Reads back what the screen shows: characters and colours of text cells, and pixels.
#pragma once

#include <string>

#include "machine/screen_image.h"

namespace moonbarr::test {

struct Cell {
  int character = ' ';
  int foreground = -1;  // -1 for a blank cell, whose foreground does not show
  int background = 0;
};

// The cell at a text position (from 1) of the current screen.
Cell CellAt(int row, int column);
// The characters of length cells from a text position.
std::string TextAt(int row, int column, int length);
// True when every non-blank cell of the run has this foreground colour.
bool ColouredAt(int row, int column, int length, int foreground);
// The colour attribute of a pixel of the graphics screen.
int PixelAt(int x, int y);

}  // namespace moonbarr::test
