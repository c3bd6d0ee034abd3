/*
 * Blanks the inside of a rectangle, then writes its frame from the double-line characters of code
 * page 437.
 */
#include <algorithm>
#include <string>

#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

void PutCode(int row, int column, int code) {
  Locate(row, column);
  PrintText(CharOf(code));
}

}  // namespace

void DrawBox(int top, int left, int bottom, int right, int foreground, int background) {
  // The columns strictly between the two sides: a box from 1 to 80 has 78.
  const int width = right - left - 1;
  SetColour(foreground, background);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    Locate(row, left + 1);
    PrintBlanks(width);
  }
  PutCode(top, left, 201);
  PutCode(bottom, left, 200);
  PutCode(top, right, 187);
  PutCode(bottom, right, 188);
  // If left equals right, width is -1, which the cast would turn into a huge length; max makes the
  // edge empty instead.
  const std::string edge(static_cast<std::size_t>(std::max(width, 0)), CharOf(205)[0]);
  Locate(top, left + 1);
  PrintText(edge);
  Locate(bottom, left + 1);
  PrintText(edge);
  for (int row = top + 1; row <= bottom - 1; ++row) PutCode(row, left, 186);
  for (int row = top + 1; row <= bottom - 1; ++row) PutCode(row, right, 186);
}

}  // namespace moonbarr
