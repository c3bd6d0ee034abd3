// Starting the virtual PC and connecting it to a host. The game never includes this
// header; hosts, main() and tests do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/civil_time.h"
#include "platform/host.h"
#include "platform/keyboard_buffer.h"

namespace moonbarr {

struct MachineConfig {
  std::uint32_t seed = 0;   // the seed the run's time-of-day seeding yields
  CivilTime clock;          // DOS date and time when the run starts
  std::string commandTail;  // the text after the program's name
};

// Builds a fresh virtual PC in text mode, driven by the host; replaces any earlier one.
// The host must outlive the machine's use.
void StartMachine(Host& host, const MachineConfig& config);

// Sends the tone queue's timeline to a sink from now on (nullptr: to none).
void SetToneSink(ToneSink* sink);

// Called with every key press the program takes from the keyboard buffer.
void SetKeyObserver(std::function<void(KeyPress)> observer);

// The keyboard buffer, for the host to fill.
KeyboardBuffer& Keyboard();

// Grows with every change of what the screen shows.
std::uint64_t ScreenVersion();

}  // namespace moonbarr
