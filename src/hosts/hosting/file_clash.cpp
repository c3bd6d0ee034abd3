/*
 * Checks the paths given on a command line for two that lead to the same file, and words the first
 * clash found as one line. Empty paths are dropped; each one kept is compared with those after it,
 * then with the snapshots folder and the numbered names in it. Paths are resolved first, so files
 * not yet created can clash too.
 */
#include "hosting/file_clash.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "machine/utf8.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

namespace fs = std::filesystem;

struct NamedFile {
  const char* option;
  std::string path;
};

// The file's path with links and dots resolved as far as it exists.
fs::path Resolved(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(PathOf(path), error).lexically_normal();
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // Equal resolved paths match even when neither file exists; equivalent also catches hard links,
  // and gives false on an error.
  return Resolved(a) == Resolved(b) || fs::equivalent(PathOf(a), PathOf(b), error);
}

// The names of the snapshots: 0001.png, 0002.png, ... (more digits past 9999).
bool IsSnapshotName(const std::string& name) {
  // Four digits and .png make 8 characters: 0001.png passes, 001.png has 7 and fails.
  if (name.size() < 8 || !name.ends_with(".png")) return false;
  return std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string FindFileClash(const CommandLine& line) {
  std::vector<NamedFile> files;
  for (const NamedFile& file :
       {NamedFile{"--replay", line.replay}, NamedFile{"--record", line.record},
        NamedFile{"--screenshot", line.screenshot}}) {
    if (!file.path.empty()) files.push_back(file);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (SameFile(files[i].path, files[j].path)) {
        return std::string(files[i].option) + " " + Quoted(files[i].path) + " and " +
               files[j].option + " " + Quoted(files[j].path) + " are the same file";
      }
    }
    // Later pairs still need comparing, so this must not end the loop.
    if (line.snapshots.empty()) continue;
    if (SameFile(files[i].path, line.snapshots)) {
      return std::string(files[i].option) + " " + Quoted(files[i].path) +
             " is the --snapshots folder";
    }
    const fs::path file = Resolved(files[i].path);
    // Only files directly in the folder count: for shots, shots/0001.png clashes but
    // shots/old/0001.png does not.
    if (file.parent_path() == Resolved(line.snapshots) &&
        IsSnapshotName(file.filename().string())) {
      return std::string(files[i].option) + " " + Quoted(files[i].path) +
             " is one of the snapshots that --snapshots " + Quoted(line.snapshots) + " will hold";
    }
  }
  return "";
}

}  // namespace moonbarr
