// Ctrl+C, SIGTERM and SIGHUP (a closed terminal) end the program normally: the signal only
// raises a flag, which the host reads at its next wait, and rings a descriptor that a host
// asleep on it can watch. The handlers stay until the program has ended, so a signal that
// comes during the shutdown changes nothing. On Windows the console's Ctrl+C, Ctrl+Break and
// its closing raise the flag alike; there is no descriptor to ring.
#pragma once

namespace moonbarr {

void InstallStopSignals();
bool StopRequested();
// Readable once a stop signal has come; -1 before InstallStopSignals, and on Windows.
int StopSignalDescriptor();

}  // namespace moonbarr
