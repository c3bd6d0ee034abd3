/*
 * Sets up the graphics screen and its palette, and renews the view for each game.
 */
#include "battlefield/battlefield.h"
#include "machine/graphics_services.h"
#include "machine/text_services.h"

#include "game/forbidden.h"

namespace moonbarr {

void InitGraphicsScreen() {
  SetGraphicsScreen();
  SetPalette(1, 16);
  SetPalette(3, 43);
  SetPalette(8, 168);
  SetPalette(15, 24);
  SetPalette(7, 33);
}

void ResetBattlefieldView() {
  // The old view and window go first, so that clearing is not confined to the last viewport.
  ResetView();
  ResetWindow();
  ClearScreen();
  SetView(18, 81, 620, 478, 0, 8);
  SetWindow(0, 0, 1000, 1000);
}

}  // namespace moonbarr
