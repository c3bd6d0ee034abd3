// The lines of a text file as the program reads its own files (the README, the settings).
#pragma once

#include <string_view>
#include <vector>

namespace moonbarr {

// The lines of a text, without their ends (LF or CR LF).
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

}  // namespace moonbarr
