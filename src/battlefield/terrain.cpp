/*
 * Builds a landscape as one height per column: a flat plateau at each side, a random summit
 * between them and a cosine slope on either side of it. The plateau heights, the summit's column
 * and its height must be stored before the slopes are filled, because the slopes read them from
 * the shared state.
 */
#include <cmath>
#include <cstdlib>

#include "battlefield/battlefield.h"
#include "game/start_up.h"
#include "machine/text_services.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

// One half-cosine slope over the columns first..last, starting at the given angle. The
// working values are single precision, stored at every assignment; the angle grows before
// each use, so neither end angle is ever used itself.
void FillSlope(int first, int last, float startAngle, int span, Int16 plateau) {
  float slopeAngle = startAngle;
  // The span is two more than the number of columns filled. With the left plateau ending at 200
  // and the summit at 499, 298 columns share a span of 300: the step is 0.6 and the angles run
  // from -179.4 to -1.2.
  const auto slopeAngleStep = static_cast<float>(180.0 / span);
  // For a plateau at 200 and a summit at 800 the half rise is 300 and the middle 500, so a cosine
  // of -1 gives 200 and a cosine of 1 gives 800.
  const auto slopeHalfRise = static_cast<float>((state.terrainHeight[state.peakX] - plateau) / 2.0);
  const auto slopeMidHeight = static_cast<float>(static_cast<double>(slopeHalfRise) + plateau);
  for (int x = first; x <= last; ++x) {
    slopeAngle = static_cast<float>(static_cast<double>(slopeAngleStep) + slopeAngle);
    state.terrainHeight[x] =
        ToInteger(static_cast<double>(slopeHalfRise) * std::cos(state.degToRad * slopeAngle) +
                  static_cast<double>(slopeMidHeight));
  }
}

}  // namespace

void GenerateTerrain() {
  state.leftPlateauEnd = RandomInt(150, 400);
  state.rightPlateauStart = RandomInt(600, 850);
  state.gunX[1] = RandomInt(20, ToInteger(state.leftPlateauEnd - 20));
  state.gunX[2] = RandomInt(ToInteger(state.rightPlateauStart + 20), 980);
  // Draws both heights again until they differ by more than 100: 300 and 400 are refused, 300 and
  // 401 pass.
  do {
    state.plateauHeight[1] = RandomInt(25, 800);
    state.plateauHeight[2] = RandomInt(25, 800);
  } while (std::abs(state.plateauHeight[1] - state.plateauHeight[2]) <= 100);
  if (state.plateauHeight[1] > state.plateauHeight[2]) {
    state.highPlateauHeight = state.plateauHeight[1];
    state.lowPlateauHeight = state.plateauHeight[2];
  } else {
    state.highPlateauHeight = state.plateauHeight[2];
    state.lowPlateauHeight = state.plateauHeight[1];
  }
  for (int x = 1; x <= state.leftPlateauEnd; ++x) state.terrainHeight[x] = state.plateauHeight[1];
  for (int x = state.rightPlateauStart; x <= kWorldWidth; ++x) {
    state.terrainHeight[x] = state.plateauHeight[2];
  }
  state.peakX =
      RandomInt(ToInteger(state.leftPlateauEnd + 20), ToInteger(state.rightPlateauStart - 20));
  // A plateau is at most 800 high, so the lower bound is at most 810 and the range is never empty.
  state.terrainHeight[state.peakX] = RandomInt(ToInteger(state.highPlateauHeight + 10), 970);
  FillLeftSlope();
  FillRightSlope();
}

void FillLeftSlope() {
  FillSlope(state.leftPlateauEnd + 1, state.peakX - 1, -180, state.peakX - state.leftPlateauEnd + 1,
            state.plateauHeight[1]);
}

void FillRightSlope() {
  // Starting from 0 the cosine falls from near 1 to near -1, so this slope descends where the left
  // one, from -180, climbs.
  FillSlope(state.peakX + 1, state.rightPlateauStart - 1, 0,
            state.rightPlateauStart - state.peakX + 1, state.plateauHeight[2]);
}

}  // namespace moonbarr
