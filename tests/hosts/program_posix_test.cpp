// What only a POSIX system can do to the program: a full device as its output, bytes that
// are no UTF-8 on its command line, a disk that fills up (a shell's file size limit), and
// devices given as files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hosts/program_run.h"
#include "machine/utf8.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using test::Args;
using test::Result;

class ProgramOnPosix : public test::ProgramTest {
 protected:
  // Runs moonbarr with the arguments (quoted for the shell) after the shell's commands.
  Result RunInShell(const std::string& args, const std::string& before) {
    const std::string errors = In("stderr.txt");
    const std::string command =
        "(" + before + std::string(MOONBARR_BINARY) + " " + args + ") 2>" + errors;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(errors)};
  }
};

TEST_F(ProgramOnPosix, TextThatCannotReachItsReaderAndBytesThatAreNoUtf8) {
  struct Case {
    Args args;
    std::string output;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"--help"}, "/dev/full", 1, "moonbarr: cannot write to standard output: No space left"},
      {{"--version"}, "/dev/full", 1, "moonbarr: cannot write to standard output: No space left"},
      {{"--headless", "S\xC0\xB5"},
       "",
       2,
       "moonbarr: the command tail 'S\\xC0\\xB5' is not valid UTF-8"},
      {{"--headless", "--keys", "5 \xC0\xB5"},
       "",
       2,
       "moonbarr: --keys: key '\\xC0\\xB5' is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    test::Launch launch;
    launch.output = c.output;
    const Result result = Run(c.args, launch);
    EXPECT_EQ(result.status, c.status) << Named(c.args);
    ExpectOneLineSaying(result, c.says);
  }
}

TEST_F(ProgramOnPosix, AFullDiskAndDevicesAsFiles) {
  // No file may grow beyond 512 bytes (or 2 kB), as on a disk that fills up.
  const std::string smallDisk = "ulimit -f 1; trap '' XFSZ; ";
  const std::string smallDisk4 = "ulimit -f 4; trap '' XFSZ; ";
  const std::string series =
      "'5 right*5 enter enter up left*40 enter f1 enter*30 y enter*30 n space'";
  struct Case {
    std::string args;
    std::string before;
    int status;
    std::string says;
  };
  const Case cases[] = {
      // The recording fills the disk in the middle of the series.
      {"--headless --seed 1 --keys " + series + " --record " + In("r.txt"), smallDisk, 1,
       "cannot write the replay file " + Quoted(In("r.txt")) + ": File too large"},
      {"--headless --seed 1 --keys esc --record /dev/full", "", 1,
       "cannot write the replay file '/dev/full': No space left on device"},
      {"--headless --seed 1 --keys '5 esc space' --snapshots " + In("s"), smallDisk4, 1,
       "cannot write " + Quoted(In("s") + "/0001.png") + ": File too large"},
      {"--headless --seed 1 --keys '5 esc space' --screenshot " + In("shot.png"), smallDisk4, 1,
       "cannot write " + Quoted(In("shot.png")) + ": File too large"},
      {"--headless --replay /dev/zero", "", 1, "'/dev/zero': not a moonbarr replay file"},
  };
  for (const Case& c : cases) {
    const Result result = RunInShell(c.args, c.before);
    EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.errors;
    ExpectOneLineSaying(result, c.says);
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace moonbarr
