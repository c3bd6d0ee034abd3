// The game's icon for its window, drawn when the program is built.
#pragma once

#include <array>
#include <cstdint>

namespace moonbarr {

inline constexpr int kWindowIconSize = 64;

// kWindowIconSize x kWindowIconSize pixels, row by row, as 0xAARRGGBB.
extern const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIconArgb;

}  // namespace moonbarr
