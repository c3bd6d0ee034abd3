// Where the program's lines go. A Windows program with a window has no console of its own:
// started from one, it writes its lines there, as it does on other systems.
#pragma once

namespace moonbarr {

// Called first thing: standard output and error that lead nowhere are given the console
// the program was started from, if any. Redirected ones stay as they are.
void UseParentConsole();

}  // namespace moonbarr
