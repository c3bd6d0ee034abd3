// Draws the game's icon at the sizes the page's manifest and the browsers' install prompts
// use, when the page is built (run by node, with the build's folder as its own files).
//   make_page_icons PAGE_FOLDER
// writes PAGE_FOLDER/icon-N.png for each size.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "icon/icon.h"
#include "machine/program_exit.h"
#include "pictures/png_file.h"

using namespace moonbarr;

namespace {

// The sizes of the manifest, which the tab and the home screens take too. The largest the
// icon is drawn at is 256 pixels; 512 doubles it, pixel for pixel.
constexpr int kSizes[] = {192, 512};
constexpr int kLargestDrawn = 256;

ScreenImage Doubled(const ScreenImage& image) {
  ScreenImage doubled;
  doubled.width = image.width * 2;
  doubled.height = image.height * 2;
  doubled.palette = image.palette;
  for (int y = 0; y < doubled.height; ++y) {
    for (int x = 0; x < doubled.width; ++x) doubled.indices.push_back(image.At(x / 2, y / 2));
  }
  return doubled;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_icons PAGE_FOLDER\n");
    return kExitUsage;
  }
  for (const int size : kSizes) {
    const ScreenImage icon = size > kLargestDrawn ? Doubled(DrawIcon(size / 2)) : DrawIcon(size);
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    if (!Write(path, PngFile(icon))) {
      std::fprintf(stderr, "make_page_icons: cannot write %s\n", path.c_str());
      return kExitCannotRun;
    }
  }
  return kExitNormal;
}
