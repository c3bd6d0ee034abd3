// The user's folders, as the system names them, in UTF-8; an empty string where it says
// nothing.
#pragma once

#include <string>
#include <string_view>

namespace moonbarr {

// The home folder.
std::string HomeFolder();
// The folder of the game's settings: $XDG_CONFIG_HOME/moonbarr (~/.config/moonbarr when the
// variable is unset), or Moonbarr in the roaming application data on Windows.
std::string SettingsFolder();
// The pictures folder: xdg-user-dir's PICTURES, or Windows' Pictures known folder.
std::string PicturesFolder();

// A full path of a pictures folder, to show how one is written.
extern const std::string_view kFullPathExample;

}  // namespace moonbarr
