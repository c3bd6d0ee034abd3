// The files a run reads and writes must be distinct: a screenshot written over the replay
// being read, or over the recording, would destroy it.
#pragma once

#include <string>

#include "hosting/command_line.h"

namespace moonbarr {

// Looks for two of --replay, --record, --screenshot and the numbered files of the
// --snapshots folder that name the same file (by any path, link or spelling). Returns an
// empty string, or one line naming them.
std::string FindFileClash(const CommandLine& line);

}  // namespace moonbarr
