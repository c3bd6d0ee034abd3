// Ctrl+C and SIGTERM end the program normally: the signal only raises a flag, which the
// host reads at its next wait.
#pragma once

namespace moonbarr {

void InstallStopSignals();
bool StopRequested();

}  // namespace moonbarr
