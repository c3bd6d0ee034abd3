// The manual page moonbarr(6), in roff: its options come from the command line's table, its
// prose on the game, the keys, the files and the exit statuses from the README.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moonbarr {

// A document of the source tree where it is installed: "docs/network.md" as
// "/usr/share/doc/moonbarr/docs/network.md.gz".
struct InstalledDocument {
  std::string source;
  std::string installed;
};

// The page for this version. The README must have sections headed "The game", "Keys",
// "Files" and "Exit status" (paragraphs, tables, lists and code blocks, with `code` and
// [links](...) in the text); on a README without one returns nothing and names it in error.
// A link to an installed document shows where it is installed, and SEE ALSO names the
// README, the installed documents that the list of its section "More" links to and the
// manual pages that its items begin with (`name(section)`).
std::optional<std::string> ManPage(std::string_view readme, std::string_view version,
                                   const std::vector<InstalledDocument>& documents,
                                   std::string& error);

}  // namespace moonbarr
