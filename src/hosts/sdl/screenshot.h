// The screenshots a player takes with Print Screen or the menu: moonbarr-DATE-TIME.png in the
// screenshots' folder, with -2, -3... when that name is taken, so that none is ever
// overwritten.
#pragma once

#include <string>

#include "machine/screen_image.h"

namespace moonbarr {

// Saves the picture under a new name in the folder, which is made when missing. Returns the
// one line for standard error: where it was saved, or why it was not.
std::string SaveScreenshot(const ScreenImage& image, const std::string& folder);

}  // namespace moonbarr
