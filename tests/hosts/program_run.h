// The program tests' fixture: the real program run in a folder of the test's own, and what
// every line it says must be.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program.h"

namespace moonbarr::test {

using Args = std::vector<std::string>;

inline Args operator+(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Result {
  int status;  // -1 when the program did not end by itself
  std::string errors;
};

class ProgramTest : public FolderTest {
 protected:
  // Runs moonbarr with the arguments, and with the environment and output of launch.
  Result Run(const Args& args, Launch launch = {}) {
    launch.args = args;
    launch.errors = In("stderr.txt");
    const auto status = RunProgram(MOONBARR_BINARY, launch);
    return {status.value_or(-1), ReadText(launch.errors)};
  }

  // The arguments quoted, to name a case.
  static std::string Named(const Args& args) {
    std::string line;
    for (const std::string& arg : args) line += " '" + arg + "'";
    return line;
  }

  // One line of the program's own that says so, and a second that points to --help after a
  // wrong command line (status 2); nothing in them that a terminal would act on.
  static void ExpectOneLineSaying(const Result& result, const std::string& says) {
    const std::string first = result.errors.substr(0, result.errors.find('\n'));
    EXPECT_TRUE(first.starts_with("moonbarr: ")) << result.errors;
    EXPECT_NE(first.find(says), std::string::npos) << says << "\n" << result.errors;
    const auto lines = std::count(result.errors.begin(), result.errors.end(), '\n');
    EXPECT_EQ(lines, result.status == 2 ? 2 : 1) << result.errors;
    for (const char byte : result.errors) {
      EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << result.errors;
    }
  }

  // Nothing half written, no placeholder, no temporary file left in the folder.
  void ExpectNothingLeft() const {
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(In("shot.png")));
    EXPECT_FALSE(fs::exists(In("x.png")));
    if (fs::exists(In("s"))) {
      EXPECT_TRUE(fs::is_empty(In("s")));
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
};

}  // namespace moonbarr::test
