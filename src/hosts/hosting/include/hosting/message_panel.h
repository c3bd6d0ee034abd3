// The panels that tell the person something over the picture, in the pause menu's style: a
// failed or lost connection that ends the program, a settings file with bad lines, no
// sound, a screenshot saved, and the note that F12 opens the menu. Plain C++.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosting/text_panel.h"

namespace moonbarr {

// The most cells a message's line holds, and the most lines it has.
inline constexpr int kMessageWidth = 56;
inline constexpr int kMessageLines = 8;

// UTF-8 text in lines of at most width cells, broken at its spaces. A word longer than a line
// (a path) is broken where it must, after a / where one falls in the line's second half, so
// that all of it shows. More lines than maxLines lose their middle to a line of an ellipsis.
std::vector<std::string> WrapText(std::string_view utf8, int width, int maxLines);

// A framed panel for the middle of the picture: the heading, the text wrapped, and a foot
// that says how it goes away (none when empty).
TextPanel MessagePanel(std::string_view heading, std::string_view text, std::string_view foot);

// A framed note for the picture's corner: the text wrapped, without a heading.
TextPanel CornerNote(std::string_view text);

}  // namespace moonbarr
