// Whole numbers written by users: on the command line, in key scripts and in replay files.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace moonbarr {

// The number that the whole of digits spells, if it lies in low..high. A sign, blanks,
// a fraction or nothing at all is not a whole number.
template <typename T>
std::optional<T> WholeNumber(std::string_view digits, T low, T high) {
  T value{};
  const char* end = digits.data() + digits.size();
  if (digits.empty() || digits.front() == '-') return std::nullopt;
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace moonbarr
