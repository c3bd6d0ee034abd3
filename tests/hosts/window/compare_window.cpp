// Compares a window capture (an X window dump, as xwd writes it) with a PNG snapshot, or with
// black when the snapshot is "black", pixel for pixel: the whole window, or, given SCALE LEFT
// TOP, the snapshot enlarged SCALE times with its corner at LEFT, TOP and black all round it.
// Given an AREA too (X,Y,WIDTH,HEIGHT), something is drawn over the picture there: the pixels
// must differ somewhere in it and nowhere outside it. Exit status 0 when they are as they
// should; otherwise one line says where not.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// Both readers reduce their format to this one, rows from the top without padding, so pixel (x, y)
// is at y * width + x and two pixels compare as plain integers.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
};

// Needs four bytes from at onwards; the caller checks the size. The bytes 00 00 00 64 (hex) give
// 100. The casts come before the shifts so that a high top byte is not shifted into the sign of an
// int.
std::uint32_t BigEndian(const std::vector<unsigned char>& data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) << 24 |
         static_cast<std::uint32_t>(data[at + 1]) << 16 |
         static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

// Counts the zero bits below the lowest set bit: 0x00FF0000 gives 16. A zero mask gives 0; without
// the first test the loop would never end on it.
int Shift(std::uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool ReadXwd(const char* path, Picture& picture) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), {});
  // The last header field used is number 19, bytes 76 to 79. A file that could not be opened
  // leaves data empty and fails here too.
  if (data.size() < 100) return false;
  const auto field = [&](int index) {
    return BigEndian(data, static_cast<std::size_t>(index) * 4);
  };
  const std::uint32_t headerSize = field(0);
  const std::uint32_t byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  picture.width = static_cast<int>(field(4));
  picture.height = static_cast<int>(field(5));
  if (bitsPerPixel != 32) return false;
  // The pixels follow the header and a colour table of 12 bytes an entry: a 107-byte header with
  // 256 colours puts them at 107 + 3072 = 3179.
  const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
  if (data.size() < start + static_cast<std::size_t>(bytesPerLine) * picture.height) return false;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Rows are stepped by bytesPerLine and not by width * 4, as a row may end in padding.
      const unsigned char* p = &data[start + static_cast<std::size_t>(y) * bytesPerLine + x * 4U];
      // Order 0 puts the lowest byte first, so the bytes 33 22 11 00 (hex) become 0x00112233.
      const std::uint32_t value =
          byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                         : BigEndian(data, static_cast<std::size_t>(p - data.data()));
      std::uint32_t rgb = 0;
      // Red, green and blue are added in turn, each pushing the earlier ones up by eight bits; a
      // channel is taken to be eight bits wide.
      for (const std::uint32_t mask : masks) rgb = rgb << 8 | ((value & mask) >> Shift(mask));
      picture.rgb.push_back(rgb);
    }
  }
  return true;
}

bool ReadPng(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // Has to be set between the two libpng calls: the buffer size and the conversion both follow
  // from it. Whatever the file stores, three bytes per pixel come out.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    picture.rgb.push_back(static_cast<std::uint32_t>(pixels[i]) << 16 |
                          static_cast<std::uint32_t>(pixels[i + 1]) << 8 | pixels[i + 2]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6 && argc != 7) {
    std::fprintf(stderr,
                 "usage: compare_window WINDOW.xwd SNAPSHOT.png|black [SCALE LEFT TOP [AREA]]\n");
    return 2;
  }
  Picture window;
  Picture snapshot;
  const bool black = std::string_view(argv[2]) == "black";
  if (!ReadXwd(argv[1], window) || (!black && !ReadPng(argv[2], snapshot))) {
    std::fprintf(stderr, "compare_window: cannot read the pictures\n");
    return 2;
  }
  // Takes its size from the window, so the window must be read first. The vector is all zeros,
  // which makes every expected pixel black.
  if (black)
    snapshot = {window.width, window.height, std::vector<std::uint32_t>(window.rgb.size())};
  int area[4] = {0, 0, 0, 0};
  if (argc == 7 &&
      std::sscanf(argv[6], "%d,%d,%d,%d", &area[0], &area[1], &area[2], &area[3]) != 4) {
    std::fprintf(stderr, "compare_window: an area is X,Y,WIDTH,HEIGHT\n");
    return 2;
  }
  // The right and bottom edges are exclusive: 10,20,5,5 covers columns 10 to 14. The default area
  // of four zeros contains no pixel, so without an AREA every difference counts.
  const auto inArea = [&area](int x, int y) {
    return x >= area[0] && y >= area[1] && x < area[0] + area[2] && y < area[1] + area[3];
  };
  const int scale = argc == 6 ? std::atoi(argv[3]) : 1;
  const int left = argc == 6 ? std::atoi(argv[4]) : 0;
  const int top = argc == 6 ? std::atoi(argv[5]) : 0;
  if (argc == 3 && (window.width != snapshot.width || window.height != snapshot.height)) {
    std::fprintf(stderr, "compare_window: the window is %dx%d, the snapshot %dx%d\n", window.width,
                 window.height, snapshot.width, snapshot.height);
    return 1;
  }
  if (left + snapshot.width * scale > window.width ||
      top + snapshot.height * scale > window.height) {
    std::fprintf(stderr, "compare_window: the window is %dx%d, too small for the picture\n",
                 window.width, window.height);
    return 1;
  }
  int differences = 0;
  int covered = 0;  // pixels that differ in the area
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const int sx = (x - left) / scale;
      const int sy = (y - top) / scale;
      // The tests against left and top cannot be left to sx and sy, because integer division
      // rounds towards zero: with scale 2 and left 10, column 9 gives (9 - 10) / 2 = 0, which
      // looks like the snapshot's first column.
      const bool inside = x >= left && y >= top && sx < snapshot.width && sy < snapshot.height;
      const std::uint32_t expected =
          inside ? snapshot.rgb[static_cast<std::size_t>(sy) * snapshot.width + sx] : 0;
      const std::uint32_t actual = window.rgb[static_cast<std::size_t>(y) * window.width + x];
      if (actual == expected) continue;
      if (inArea(x, y)) {
        ++covered;
        continue;
      }
      // The first difference is described in full; later ones are just counted, so a wholly
      // different picture does not flood the output.
      if (differences++ == 0) {
        std::fprintf(stderr,
                     "compare_window: pixel (%d, %d) is %06x in the window, %06x expected\n", x, y,
                     actual, expected);
      }
    }
  }
  if (differences > 0) std::fprintf(stderr, "compare_window: %d pixels differ\n", differences);
  // An overlay that was never drawn leaves the pictures equal, which would otherwise pass.
  if (argc == 7 && covered == 0) {
    std::fprintf(stderr, "compare_window: nothing is drawn over the picture in the area\n");
    return 1;
  }
  return differences == 0 ? 0 : 1;
}
