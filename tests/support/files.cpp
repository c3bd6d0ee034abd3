/*
 * Gives tests private folders and reads files back for comparison. FolderTest makes its folder
 * with FreshFolder before each test and deletes it afterwards, and ReadText and FilesIn both build
 * on ReadFile.
 */
#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace moonbarr::test {

std::filesystem::path FreshFolder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() /
                      (name + "-" + std::to_string(std::random_device()()));
  // Should the random number repeat, leftovers of an earlier run must not show up in the new
  // folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void FolderTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = FreshFolder("moonbarr-" + std::string(test->test_suite_name()) + "-" + test->name());
}

void FolderTest::TearDown() {
  std::filesystem::remove_all(dir_);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string ReadText(const std::filesystem::path& path) {
  std::string text = ReadFile(path);
  // The search goes on at the LF that moved into the CR's place; a lone CR is kept.
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
  }
  // A directory is listed in no fixed order, so comparisons need the sort.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace moonbarr::test
