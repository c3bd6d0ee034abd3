// Draws the game's icon at every size of the desktop's icon theme, and for the window.
//   make_icon NAME THEME_DIR WINDOW_SOURCE
// writes THEME_DIR/NxN/apps/NAME.png for each size, and WINDOW_SOURCE, the C++ source of the
// window's icon.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "icon/icon.h"
#include "machine/program_exit.h"
#include "pictures/png.h"
#include "platform/paths.h"
#include "window_icon/window_icon.h"

using namespace moonbarr;

namespace {

// Returns an empty string on success, otherwise the message for main to print, as WriteThemeIcons
// does.
std::string WriteWindowSource(const std::string& path) {
  const std::vector<std::uint32_t> argb = IconArgb(DrawIcon(kWindowIconSize));
  std::ofstream out(PathOf(path), std::ios::binary);
  out << "// Drawn by make_icon when the program is built; never edited by hand.\n"
      << "#include \"window_icon/window_icon.h\"\n\n"
      << "namespace moonbarr {\n\n"
      << "const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIconArgb = "
         "{\n";
  char value[16];
  for (std::size_t i = 0; i < argb.size(); ++i) {
    std::snprintf(value, sizeof value, "0x%08X,", static_cast<unsigned>(argb[i]));
    // Eight values go on each row. The 64 x 64 pixels make 4096 values, a multiple of eight, so
    // the last row is complete and the closing brace starts a line of its own.
    out << (i % 8 == 0 ? "    " : " ") << value << (i % 8 == 7 ? "\n" : "");
  }
  out << "};\n\n}  // namespace moonbarr\n";
  // Closing flushes what is still buffered, so the test below catches a failed last write as well
  // as a file that never opened.
  out.close();
  return out ? "" : "cannot write " + path;
}

// Stops at the first failure, leaving the sizes already written in place.
std::string WriteThemeIcons(const std::string& name, const std::filesystem::path& theme) {
  for (const int size : kIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = theme / folder / "apps";
    std::error_code error;
    // A folder that already exists is no error, so the tool can run again over the same theme.
    std::filesystem::create_directories(dir, error);
    if (error) return "cannot create " + dir.string() + ": " + error.message();
    const std::string failure =
        WritePng(DrawIcon(size), (dir / (name + ".png")).string(), kIconClear);
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icon NAME THEME_DIR WINDOW_SOURCE\n";
    return kExitUsage;
  }
  // The window's source is written only once every theme icon has been. A ProgramExit thrown on
  // the way ends the tool with the status it carries.
  try {
    std::string error = WriteThemeIcons(argv[1], PathOf(argv[2]));
    if (error.empty()) error = WriteWindowSource(argv[3]);
    if (!error.empty()) {
      std::cerr << "make_icon: " << error << "\n";
      return kExitCannotRun;
    }
  } catch (const ProgramExit& exit) {
    std::cerr << exit.what() << "\n";
    return exit.status();
  }
  return kExitNormal;
}
