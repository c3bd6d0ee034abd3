// Files for tests: a folder of its own for each test, and a file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace moonbarr::test {

// A fresh, empty folder of its own under the temporary folder, named NAME and a random
// number, so that two test runs at once (two builds of a tree) never share it. The caller
// removes it.
std::filesystem::path FreshFolder(const std::string& name);

// A test with a fresh folder of its own, named after the test and removed after it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The path of a file in the test's folder.
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// The bytes of a file; empty if it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The text of a file that a program wrote with its standard streams: lines end in LF alone,
// also where those streams end them in CR LF (Windows).
std::string ReadText(const std::filesystem::path& path);

// Every file of a folder with its bytes, by name.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::filesystem::path& folder);

}  // namespace moonbarr::test
