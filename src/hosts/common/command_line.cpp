/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, and holds the
 * help text. An argument is part of the command tail, a switch, or an option whose value follows
 * an equals sign or is the next argument. The first error ends the parse with nothing returned and
 * one line in error. The clash of --replay with other options is checked after the pass, so their
 * order does not matter to it.
 */
#include "hosting/command_line.h"

#include <charconv>

namespace moonbarr {

namespace {

// Takes text only when from_chars uses up all of it and the number lies within the bounds, both
// included: for 1 to 16, "12" passes, while "12x", "17", "+5" and an empty text fail. A failed
// read may still have written value, so use it only after true.
template <typename T>
bool ReadWhole(const std::string& text, T low, T high, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc{} && end == text.data() + text.size() && value >= low &&
         value <= high;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine line;
  bool optionsEnded = false;
  bool haveTail = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || !arg.starts_with("--")) {
      // haveTail decides on the blank, not whether the tail is empty: an empty argument followed
      // by S5 gives " S5".
      line.tail += (haveTail ? " " : "") + arg;
      haveTail = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only the first equals sign divides, so --record=a=b has the value "a=b".
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      inlineValue = arg.substr(equals + 1);
      arg.resize(equals);
    }
    // Moves i past a value taken from the next argument, so that the loop does not read it again.
    // That argument is taken as it stands, even when it begins with dashes.
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      error = "option " + arg + " needs a value";
      return std::nullopt;
    };
    const auto flag = [&](bool& target) {
      if (inlineValue) {
        error = "option " + arg + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    if (arg == "--help" || arg == "--version" || arg == "--mute" || arg == "--fullscreen" ||
        arg == "--integer-scale" || arg == "--headless") {
      // The last branch takes whatever name is left, so a switch added to the test above needs a
      // branch of its own here.
      bool& target = arg == "--help"            ? line.help
                     : arg == "--version"       ? line.version
                     : arg == "--mute"          ? line.mute
                     : arg == "--fullscreen"    ? line.fullscreen
                     : arg == "--integer-scale" ? line.integerScale
                                                : line.headless;
      if (!flag(target)) return std::nullopt;
      continue;
    }
    // Unknown names are turned away before value() runs, so a mistyped option is reported as
    // unknown and not as lacking a value.
    if (arg != "--seed" && arg != "--clock" && arg != "--scale" && arg != "--record" &&
        arg != "--replay" && arg != "--keys" && arg != "--snapshots" && arg != "--screenshot") {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    const auto text = value();
    if (!text) return std::nullopt;
    if (arg == "--seed") {
      std::uint32_t seed = 0;
      if (!ReadWhole<std::uint32_t>(*text, 0, 4294967295U, seed)) {
        error = "--seed " + *text + ": the seed must be a whole number from 0 to 4294967295";
        return std::nullopt;
      }
      line.seed = seed;
    } else if (arg == "--clock") {
      line.clock = ParseCivilTime(*text);
      if (!line.clock) {
        error = "--clock " + *text + ": give a date and time as YYYY-MM-DDTHH:MM:SS (1980..2099)";
        return std::nullopt;
      }
    } else if (arg == "--scale") {
      int scale = 0;
      if (!ReadWhole(*text, 1, 16, scale)) {
        error = "--scale " + *text + ": the scale must be a whole number from 1 to 16";
        return std::nullopt;
      }
      line.scale = scale;
    } else if (text->empty()) {
      // For the options that take free text; --seed and --scale have already refused an empty text
      // through ReadWhole.
      error = "option " + arg + " needs a value";
      return std::nullopt;
    } else if (arg == "--record") {
      line.record = *text;
    } else if (arg == "--replay") {
      line.replay = *text;
    } else if (arg == "--keys") {
      line.keys = *text;
    } else if (arg == "--snapshots") {
      line.snapshots = *text;
    } else {
      // Only --screenshot is left here, as the names were checked above.
      line.screenshot = *text;
    }
  }
  // seed, clock and keys are optionals, so the test is whether they were given: --seed 0 clashes
  // as well.
  if (!line.replay.empty() && (line.seed || line.clock || line.keys || haveTail)) {
    error = "--replay plays a recorded series: it takes no --seed, --clock, --keys or speed";
    return std::nullopt;
  }
  return line;
}

// The options are written out by hand, so a change in the parse above needs the same change here.
std::string UsageText() {
  return "Usage: moonbarr [options] [S1..S9]\n"
         "A two-player artillery duel under the moon. S and a digit (S1 slowest, S9\n"
         "fastest) sets the game speed; without it the game asks.\n"
         "\n"
         "Options:\n"
         "  --help             show this text and exit\n"
         "  --version          show the version and exit\n"
         "  --seed N           seed the random numbers with N (0..4294967295)\n"
         "  --clock YYYY-MM-DDTHH:MM:SS\n"
         "                     set the date and time the game shows\n"
         "  --mute             play without sound\n"
         "  --fullscreen       start in fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --scale N          open the window at N times 640 x 480\n"
         "  --integer-scale    show the picture only at whole multiples of 640 x 480\n"
         "  --record FILE      record the series into a replay file\n"
         "  --replay FILE      play a recorded series again\n"
         "  --headless         run without window or sound, on a virtual clock\n"
         "  --keys SCRIPT      type these keys, one at each key wait\n"
         "                     (enter space esc up down left right f1..f10 tab\n"
         "                     backspace home end pgup pgdn ins del alt+X, any\n"
         "                     single character, code:N, scan:N; KEY*N repeats)\n"
         "  --snapshots DIR    save the screen as DIR/0001.png... at each key wait\n"
         "  --screenshot FILE  save the last screen as a PNG file\n"
         "\n"
         "Exit status: 0 normal end, 1 cannot run, 2 wrong command line,\n"
         "3 headless run out of keys.\n";
}

}  // namespace moonbarr
