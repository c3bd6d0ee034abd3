// The game's icon: a gun on a plateau under the crescent moon, drawn by the machine in the
// battlefield's palette, on a round patch of night sky with the battlefield's purple rim.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/screen_image.h"

namespace moonbarr {

// The sizes of the desktop's icon theme, in pixels.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};

// The colour index of the icon's transparent pixels, outside the round sky.
inline constexpr std::uint8_t kIconClear = 2;

// The icon, size x size pixels, as colour indices and the battlefield's palette; size from 16
// to 256. It is drawn on a machine of its own, so never while the game runs.
ScreenImage DrawIcon(int size);

// The icon's colours as 0xAARRGGBB, row by row, its clear pixels fully transparent.
std::vector<std::uint32_t> IconArgb(const ScreenImage& icon);

}  // namespace moonbarr
