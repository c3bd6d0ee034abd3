#include "machine/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <version>

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

// A decimal number with significant digits d1 d2 d3... and the power of ten of d1.
struct Scientific {
  std::string digits;
  int exponent = 0;
};

double ReadBack(const Scientific& s) {
  const std::string text = "0." + s.digits + "e" + std::to_string(s.exponent + 1);
  return std::strtod(text.c_str(), nullptr);
}

// |v| correctly rounded to the given number of significant digits.
Scientific Rounded(double v, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, std::fabs(v));
  const std::string_view s(text);
  const auto e = s.find('e');
  Scientific result;
  for (const char c : s.substr(0, e)) {
    if (c != '.') result.digits += c;
  }
  result.exponent = std::atoi(text + e + 1);
  return result;
}

// The next number up with as many significant digits.
Scientific NextUp(Scientific s) {
  auto i = s.digits.size();
  while (i > 0 && s.digits[i - 1] == '9') s.digits[--i] = '0';
  if (i == 0) {
    s.digits.insert(s.digits.begin(), '1');
    s.digits.pop_back();
    ++s.exponent;
  } else {
    ++s.digits[i - 1];
  }
  return s;
}

// The decimal of the given number of significant digits nearest to |v| that reads back as
// |v|, if there is one.
std::optional<Scientific> ReadingBack(double v, int digits) {
  const double magnitude = std::fabs(v);
  const Scientific nearest = Rounded(v, digits);
  const double back = ReadBack(nearest);
  if (back == magnitude) return nearest;
  // Below a power of two the doubles lie twice as close: a decimal above may read back as
  // v where the nearer one below does not.
  int exponent = 0;
  if (back < magnitude && std::frexp(magnitude, &exponent) == 0.5) {
    const Scientific above = NextUp(nearest);
    if (ReadBack(above) == magnitude) return above;
  }
  return std::nullopt;
}

// The fewest significant digits that read back as |v|; among as many, the nearest. What
// reads back with some number of digits also does with more, so the count is searched
// for by halves; 17 digits always read back.
Scientific Shortest(double v) {
  int low = 1;
  int high = 17;
  Scientific best = *ReadingBack(v, high);
  while (low < high) {
    const int middle = (low + high) / 2;
    if (const auto found = ReadingBack(v, middle)) {
      best = *found;
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return best;
}

std::string Fixed(const Scientific& s) {
  std::string digits = s.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const auto count = static_cast<int>(digits.size());
  if (s.exponent < 0)
    return "0." + std::string(static_cast<std::size_t>(-s.exponent - 1), '0') + digits;
  if (s.exponent + 1 >= count) {
    return digits + std::string(static_cast<std::size_t>(s.exponent + 1 - count), '0');
  }
  const auto point = static_cast<std::size_t>(s.exponent + 1);
  return digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

std::string ShortestFixedByRoundTrip(double v) {
  const std::string sign = std::signbit(v) ? "-" : "";
  if (v == 0) return sign + "0";
  // A whole number reads back from its exact digits, which are as short as any and nearest.
  if (std::nearbyint(v) == v) {
    char text[320];
    std::snprintf(text, sizeof text, "%.0f", std::fabs(v));
    return sign + text;
  }
  return sign + Fixed(Shortest(v));
}

std::string ShortestFixed(double v) {
#if defined(_WIN32) && !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
#error "Windows' C library reads some tiny decimals back wrongly: the fallback would misprint"
#endif
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  return std::string(text, result.ptr);
#else
  return ShortestFixedByRoundTrip(v);
#endif
}

}  // namespace moonbarr
