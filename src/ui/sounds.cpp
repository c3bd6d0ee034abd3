#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

// A tone somewhere between 37 Hz and f + 37 Hz.
void RandomTone(int f, double duration) {
  Tone(ToInteger(Random() * f + 37), duration);
}

// The sweep shared by the near-miss tune and the last rumble: two random tones per step.
void DoubleSweep(int from) {
  for (int f = from; f >= 2; f -= 2) {
    RandomTone(f, 0.001);
    RandomTone(f, 0.01);
  }
}

}  // namespace

void Beep() {
  Tone(400, 0.2);
}

void RisingTone() {
  for (int i = 1; i <= 3; ++i) Tone(1000 * i, 0.5);
}

void KeyClick() {
  Tone(4000, 0.01);
}

void FiringTune() {
  for (int f = 150; f >= 40; f -= 5) RandomTone(f, 0.1);
}

void MissTune() {
  for (const int f : {800, 500, 200}) {
    Tone(f, 1);
    Tone(20000, 0.5);
  }
}

void ImpactRumble() {
  for (int f = 500; f >= 2; f -= 2) RandomTone(f, 0.01);
}

void NearMissTune() {
  DoubleSweep(500);
}

void LastRumble() {
  DoubleSweep(1000);
}

}  // namespace moonbarr
