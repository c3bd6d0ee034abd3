// Starting the machine and connecting it to a host. The game never includes this header;
// the run's entry, hosts and tests do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/civil_time.h"
#include "machine/host.h"
#include "machine/keyboard_buffer.h"
#include "machine/screen_image.h"

namespace moonbarr {

// Everything a run of the machine is started with.
struct RunConfig {
  std::uint32_t seed = 0;                     // the seed the run's time-of-day seeding yields
  CivilTime clock;                            // DOS date and time when the run starts
  std::string commandTail;                    // the text after the program's name
  ToneSink* toneSink = nullptr;               // receives the tone queue's timeline, if set
  std::function<void(KeyPress)> keyObserver;  // sees every key the program takes, if set
};

struct Machine;

// A started machine as its host sees it: the keyboard buffer it fills and the screen it
// shows. Valid until the next machine starts.
class MachineView {
 public:
  KeyboardBuffer& keyboard() const;
  // Grows with every change of what the screen shows.
  std::uint64_t screenVersion() const;
  // What the screen shows now.
  ScreenImage Capture() const;

 private:
  friend MachineView StartMachine(Host& host, const RunConfig& config);
  explicit MachineView(Machine& machine) : machine_(&machine) {}
  Machine* machine_;
};

// Builds a fresh machine in text mode, driven by the host; replaces any earlier one. The
// host and the tone sink must outlive the machine's use.
MachineView StartMachine(Host& host, const RunConfig& config);

// The current machine's keyboard buffer and screen version, for tests and tools that drive
// a machine directly; a host uses the MachineView it was handed.
KeyboardBuffer& Keyboard();
std::uint64_t ScreenVersion();

}  // namespace moonbarr
