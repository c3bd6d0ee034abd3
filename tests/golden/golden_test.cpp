// The golden pictures: each committed replay is played by the program, headless, and the
// snapshots kept beside it must come out byte for byte. On a difference the test leaves
// the program's picture and a picture of the differences in the build tree, and names the
// first pixel that differs. scripts/update-golden.sh makes them again after an intended
// change.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "support/files.h"
#include "support/program.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = MOONBARR_GOLDEN_DIR;
const fs::path kResults = MOONBARR_GOLDEN_RESULTS;

// An indexed picture as the program writes it.
struct Picture {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> colours;  // red, green, blue of each index

  std::uint8_t Index(png_uint_32 x, png_uint_32 y) const { return indices[y * width + x]; }
  std::string Describe(png_uint_32 x, png_uint_32 y) const {
    const int i = Index(x, y);
    const auto level = [&](int c) { return std::to_string(colours[i * 3 + c]); };
    return "colour " + std::to_string(i) + " (" + level(0) + "," + level(1) + "," + level(2) + ")";
  }
};

std::optional<Picture> Decode(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.indices.resize(PNG_IMAGE_SIZE(image));
  picture.colours.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.indices.data(), 0, picture.colours.data())) {
    return std::nullopt;
  }
  return picture;
}

// The expected picture in grey, a third as bright, with every differing pixel red.
void WriteDiff(const Picture& expected, const Picture& actual, const fs::path& path) {
  std::vector<std::uint8_t> rgb(std::size_t{expected.width} * expected.height * 3);
  for (png_uint_32 y = 0; y < expected.height; ++y) {
    for (png_uint_32 x = 0; x < expected.width; ++x) {
      std::uint8_t* pixel = &rgb[(std::size_t{y} * expected.width + x) * 3];
      const std::uint8_t* colour = &expected.colours[expected.Index(x, y) * 3];
      const std::uint8_t* other = &actual.colours[actual.Index(x, y) * 3];
      if (std::equal(colour, colour + 3, other)) {
        const auto grey = static_cast<std::uint8_t>((colour[0] + colour[1] + colour[2]) / 9);
        std::fill(pixel, pixel + 3, grey);
      } else {
        pixel[0] = 255;
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = expected.width;
  image.height = expected.height;
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.string().c_str(), 0, rgb.data(), 0, nullptr);
}

// Why the program's picture is not the golden one, leaving the evidence in results.
std::string Compare(const fs::path& golden, const fs::path& made, const fs::path& results) {
  const std::string name = golden.stem().string();
  const fs::path actualPath = results / (name + ".actual.png");
  fs::copy_file(made, actualPath, fs::copy_options::overwrite_existing);
  std::string why = golden.string() + " differs from the program's " + actualPath.string();
  const auto expected = Decode(golden);
  const auto actual = Decode(made);
  if (!expected || !actual) return why + ": it cannot be read as a PNG";
  if (expected->width != actual->width || expected->height != actual->height) {
    return why + ": " + std::to_string(actual->width) + " x " + std::to_string(actual->height) +
           " pixels instead of " + std::to_string(expected->width) + " x " +
           std::to_string(expected->height);
  }
  const fs::path diffPath = results / (name + ".diff.png");
  WriteDiff(*expected, *actual, diffPath);
  for (png_uint_32 y = 0; y < expected->height; ++y) {
    for (png_uint_32 x = 0; x < expected->width; ++x) {
      if (expected->Index(x, y) != actual->Index(x, y)) {
        return why + " (differences in red: " + diffPath.string() + "): the first pixel that " +
               "differs, at x " + std::to_string(x) + " y " + std::to_string(y) + ", is " +
               actual->Describe(x, y) + " instead of " + expected->Describe(x, y);
      }
    }
  }
  if (expected->colours != actual->colours) return why + ": the palette differs";
  return why + ": the pixels and colours agree, but the files do not";
}

std::vector<std::string> Series() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    if (entry.path().extension() == ".replay") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, SnapshotsMatchTheCommittedPictures) {
  const std::string name = GetParam();
  const fs::path results = kResults / name;
  const fs::path snapshots = results / "snapshots";
  fs::remove_all(results);
  fs::create_directories(results);
  const fs::path replay = kGolden / (name + ".replay");
  test::Launch launch;
  launch.args = {"--headless", "--replay", replay.string(), "--snapshots", snapshots.string()};
  launch.errors = (results / "stderr.txt").string();
  ASSERT_EQ(test::RunProgram(MOONBARR_BINARY, launch), 0)
      << replay << " does not play to a normal end: " << test::ReadFile(launch.errors);

  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(kGolden / name)) {
    pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  ASSERT_FALSE(pictures.empty()) << "no golden pictures in " << kGolden / name;
  for (const fs::path& golden : pictures) {
    const fs::path made = snapshots / golden.filename();
    if (!fs::exists(made)) {
      ADD_FAILURE() << "the replay " << replay << " made no " << golden.filename();
    } else if (test::ReadFile(golden) != test::ReadFile(made)) {
      ADD_FAILURE() << Compare(golden, made, results);
    }
  }
  fs::remove_all(snapshots);
}

INSTANTIATE_TEST_SUITE_P(Series, Golden, ::testing::ValuesIn(Series()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace moonbarr
