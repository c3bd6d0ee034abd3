#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <version>

#include "machine/decimal.h"

namespace moonbarr {
namespace {

TEST(Decimal, ShortestFixedTexts) {
  const std::string zeros306(306, '0');
  const std::pair<double, std::string> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {45.0 / 4, "11.25"},
      {99.96, "99.96"},
      {100.0 / 3, "33.333333333333336"},
      {32767, "32767"},
      {1e-7, "0.0000001"},
      {std::ldexp(1.0, 70), "1180591620717411303424"},  // whole numbers print exactly
      // Below a power of two the nearest 16 digits do not read back; the next ones up do.
      {std::ldexp(1.0, -1017), "0." + zeros306 + "7120236347223045"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(ShortestFixed(value), text) << value;
    EXPECT_EQ(ShortestFixedByRoundTrip(value), text) << value;
  }
}

#if !defined(_WIN32) && defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::string ToChars(double v) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  return std::string(text, result.ptr);
}
#endif

// Where the standard library has std::to_chars, the fallback must write the same text: on
// every number the game prints (16-bit whole numbers and casualty averages over up to ten
// games), every power of two, and doubles of every size.
TEST(Decimal, TheFallbackWritesWhatToCharsWrites) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows' C library reads some tiny decimals back wrongly: the Windows "
                  "program writes its numbers with std::to_chars, never with the fallback";
#elif defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const auto check = [](double v) {
    ASSERT_EQ(ShortestFixedByRoundTrip(v), ToChars(v)) << std::hexfloat << v;
  };
  for (int whole = -32768; whole < 0; ++whole) check(whole);
  for (int casualties = 0; casualties <= 32767; ++casualties) {
    for (int games = 1; games <= 10; ++games) check(static_cast<double>(casualties) / games);
  }
  for (int power = -1074; power <= 1023; ++power) check(std::ldexp(1.0, power));
  std::uint64_t bits = 88172645463325252ULL;
  for (int i = 0; i < 20000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) check(v);
  }
#else
  GTEST_SKIP() << "this standard library has no std::to_chars for double to compare with";
#endif
}

}  // namespace
}  // namespace moonbarr
