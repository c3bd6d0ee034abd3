/*
 * Places and colours text: PrintAt moves the cursor, then leaves colour and output to PrintIn.
 */
#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

void PrintAt(int row, int column, int colour, std::string_view text) {
  Locate(row, column);
  PrintIn(colour, text);
}

void PrintIn(int colour, std::string_view text) {
  SetColour(colour);
  PrintText(text);
}

}  // namespace moonbarr
