/*
 * Sends both kinds of key wait through NextKey, which drops earlier presses before waiting.
 */
#include "game/game_state.h"
#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

std::string NextKey(KeyWait wait) {
  state.keyWait = wait;
  FlushKeys();
  while (!KeyWaiting()) AwaitKeyPress();
  return ReadKey();
}

}  // namespace

void FlushKeys() {
  FlushKeyboard();
}

void WaitKey(KeyWait wait) {
  NextKey(wait);
}

void GetKey(KeyWait wait) {
  std::string key = NextKey(wait);
  // The right arrow's scan code is the letter M; lower-casing typed letters keeps the two apart.
  key = Length(key) == 2 ? Right(key, 1) : Lower(key);
  state.keyText = key;
  state.keyCode = ToInteger(CodeOf(key));
  KeyClick();
}

}  // namespace moonbarr
