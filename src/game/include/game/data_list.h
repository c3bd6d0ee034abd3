// The program's constant data, read one number at a time through the data services.
#pragma once

#include <array>
#include <string_view>

namespace moonbarr {

inline constexpr std::array<std::string_view, 3> kDataLines = {
    "-1,-4,-7,-9,-7,-4,-1",  // the crater's depth at the seven columns of a landing
    "3,51",                  // the statistics' columns of the two players
    "5,50",                  // the rating's columns of the two players
};
inline constexpr int kCraterProfileLine = 1;
inline constexpr int kStatisticsColumnsLine = 2;
inline constexpr int kRatingColumnsLine = 3;

}  // namespace moonbarr
