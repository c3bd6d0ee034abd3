// Paths are UTF-8 throughout the program. A filesystem path made from a plain string takes
// its bytes in the system's narrow encoding, which on Windows is not UTF-8 for the standard
// library's paths even where the C library's is: PathOf says which the bytes are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace moonbarr {

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Whether the path is a full one on this system (/home/me, or C:\Users\me on Windows).
inline bool IsFullPath(std::string_view utf8) {
  return PathOf(utf8).is_absolute();
}

}  // namespace moonbarr
