// The golden pictures: each committed replay is played by the program, headless, and the
// snapshots kept beside it must come out with the same pixels and colours, however either
// file is compressed. On a difference the test leaves the program's picture and a picture of
// the differences in the build tree, and names the first pixel that differs.
// scripts/update-golden.sh makes them again after an intended change.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "support/files.h"
#include "support/png_reader.h"
#include "support/program.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = MOONBARR_GOLDEN_DIR;
const fs::path kResults = MOONBARR_GOLDEN_RESULTS;

using test::DecodedPng;

std::string Describe(const DecodedPng& picture, std::size_t at) {
  const int i = picture.indices[at];
  if (static_cast<std::size_t>(i) >= picture.palette.size()) return "index " + std::to_string(i);
  const Rgb colour = picture.palette[static_cast<std::size_t>(i)];
  return "colour " + std::to_string(i) + " (" + std::to_string(colour.r) + "," +
         std::to_string(colour.g) + "," + std::to_string(colour.b) + ")";
}

Rgb ColourAt(const DecodedPng& picture, std::size_t at) {
  const std::size_t i = picture.indices[at];
  return i < picture.palette.size() ? picture.palette[i] : Rgb{};
}

// The expected picture in grey, a third as bright, with every pixel of another colour red.
void WriteDiff(const DecodedPng& expected, const DecodedPng& actual, const fs::path& path) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t at = 0; at < expected.indices.size(); ++at) {
    const Rgb colour = ColourAt(expected, at);
    if (colour == ColourAt(actual, at)) {
      const auto grey = static_cast<std::uint8_t>((colour.r + colour.g + colour.b) / 9);
      rgb.insert(rgb.end(), {grey, grey, grey});
    } else {
      rgb.insert(rgb.end(), {255, 0, 0});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(expected.width);
  image.height = static_cast<png_uint_32>(expected.height);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.string().c_str(), 0, rgb.data(), 0, nullptr);
}

// Why the program's picture does not show what the golden one does, by their pixels and
// colours (how either file is compressed does not matter), leaving the evidence in results;
// an empty string if it does.
std::string Compare(const fs::path& golden, const fs::path& made, const fs::path& results) {
  std::string why;
  const auto expected = test::ReadPng(golden, why);
  if (!expected) return golden.string() + " cannot be read: " + why;
  const auto actual = test::ReadPng(made, why);
  if (!actual) return "the program's " + made.string() + " cannot be read: " + why;
  if (actual->colourType != 3 || actual->bitDepth != 8) {
    return "the program's " + made.string() + " is not an 8-bit indexed PNG";
  }
  if (*actual == *expected) return "";
  const std::string name = golden.stem().string();
  const fs::path actualPath = results / (name + ".actual.png");
  fs::copy_file(made, actualPath, fs::copy_options::overwrite_existing);
  why = golden.string() + " differs from the program's " + actualPath.string();
  if (expected->width != actual->width || expected->height != actual->height) {
    return why + ": " + std::to_string(actual->width) + " x " + std::to_string(actual->height) +
           " pixels instead of " + std::to_string(expected->width) + " x " +
           std::to_string(expected->height);
  }
  const fs::path diffPath = results / (name + ".diff.png");
  WriteDiff(*expected, *actual, diffPath);
  const auto [left, right] =
      std::mismatch(expected->indices.begin(), expected->indices.end(), actual->indices.begin());
  if (left != expected->indices.end()) {
    const auto at = static_cast<std::size_t>(left - expected->indices.begin());
    const auto width = static_cast<std::size_t>(expected->width);
    return why + " (differences in red: " + diffPath.string() + "): the first pixel that " +
           "differs, at x " + std::to_string(at % width) + " y " + std::to_string(at / width) +
           ", is " + Describe(*actual, at) + " instead of " + Describe(*expected, at);
  }
  return why + (expected->palette != actual->palette ? ": the palette differs"
                                                     : ": the transparency differs");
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
    } else if (const std::string why = Compare(golden, made, results); !why.empty()) {
      ADD_FAILURE() << why;
    }
  }
  fs::remove_all(snapshots);
}

INSTANTIATE_TEST_SUITE_P(Series, Golden, ::testing::ValuesIn(Series()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace moonbarr
