// The manual page moonbarr(6), in roff: its options come from the command line's table, its
// prose on the game, the keys, the files and the exit statuses from the README.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

// The page for this version. The README must have sections headed "The game", "Keys",
// "Files" and "Exit status" (paragraphs, tables, lists and code blocks, with `code` and
// [links](...) in the text); on a README without one returns nothing and names it in error.
std::optional<std::string> ManPage(std::string_view readme, std::string_view version,
                                   std::string& error);

}  // namespace moonbarr
