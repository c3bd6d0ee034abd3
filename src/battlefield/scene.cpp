#include "battlefield/battlefield.h"
#include "game/start_up.h"
#include "machine/graphics_services.h"

#include "game/forbidden.h"

namespace moonbarr {

void DrawScene() {
  DrawStars();
  DrawMoon();
  DrawGround();
  DrawGuns();
}

void DrawStars() {
  for (int i = 1; i <= 150; ++i) {
    for (int colour = 5; colour <= 9; ++colour) {
      const Int16 x = RandomInt(1, 1000);
      const Int16 y = RandomInt(state.lowPlateauHeight, 1000);
      SetPoint(x, y, colour);
    }
  }
}

void DrawMoon() {
  state.moonX = RandomInt(50, 950);
  state.moonY = RandomInt(state.highPlateauHeight, 975);
  Circle(state.moonX, state.moonY, kMoonRadius, 3);
  FloodFill(state.moonX, state.moonY, 3, 3);
  // The dark disc that cuts the crescent; its centre is reckoned in double precision.
  const double shadowX = state.moonX + static_cast<double>(state.moonShadowOffset);
  Circle(shadowX, state.moonY, kMoonShadowRadius, 0);
  FloodFill(shadowX, state.moonY, 0, 0);
  state.moonShadowOffset = static_cast<float>(state.moonShadowOffset - 4.5);
}

void DrawGround() {
  SetPoint(1, state.terrainHeight[1], 0);
  for (int x = 2; x <= kWorldWidth; ++x) LineTo(x, state.terrainHeight[x], 15);
  // Pixel (24, 474): always below the outline, the lower plateau being at least 25 high.
  FloodFill(10, 10, 15, 15);
}

void DrawGuns() {
  for (int i = 1; i <= 2; ++i) {
    SetPoint(state.gunX[i], state.plateauHeight[i]);
    DrawMacro(state.gunDrawString[i]);
    FloodFill(state.gunX[i] - 1, state.plateauHeight[i] - 1, 3 + i, 3 + i);
  }
}

}  // namespace moonbarr
