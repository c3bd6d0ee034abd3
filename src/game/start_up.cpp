/*
 * Gives the shared state the start values of a series and draws random whole numbers. The random
 * numbers are seeded first, since the opening player is already drawn from them.
 */
#include "game/start_up.h"

#include "game/data_list.h"
#include "machine/text_services.h"

#include "game/forbidden.h"

namespace moonbarr {

Int16 RandomInt(Int16 lo, Int16 hi) {
  // Counting hi - lo + 1 values makes hi reachable: 1 to 2 gives two.
  return ToInteger(lo + Floor((hi - lo + 1) * Random()));
}

void StartUp() {
  SeedRandom(TimeOfDaySeed());
  LoadData(kDataLines);
  state.programName = "Moonbarr";
  state.versionText = std::string(kGameVersion) + " ";
  state.degToRad = 0.017745329;
  state.currentPlayer = RandomInt(1, 2);
  state.maxAngle = 150;
  state.minAngle = 10;
  state.maxSpeed = 999;
  state.minSpeed = 100;
  state.panelColumn[1] = 13;
  state.panelColumn[2] = 76;
  state.moonShadowOffset = kFirstMoonShadowOffset;
  state.gunDrawString[1] = "c4 bd5 r6 u6 h5 e5 l2 g10 d6 r6";
  state.gunDrawString[2] = "c5 bd5 l6 u6 e5 h5 r2 f10 d6 l6";
  state.burstDrawString = "c6h15E2F2E2F2E2F2E2F2E2F2E2F2E2F2E2F2G16";
  SetTextScreen();
  SetColour(0, 0, 0);
  ClearScreen();
}

}  // namespace moonbarr
