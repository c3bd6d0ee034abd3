// Routines that every screen shares: keyboard reading, framed boxes and sound signals.
#pragma once

#include <string_view>

#include "game/game_state.h"

namespace moonbarr {

// Text at a place in a colour, and text that carries on the line in another colour; both
// leave that colour set.
void PrintAt(int row, int column, int colour, std::string_view text);
void PrintIn(int colour, std::string_view text);

// Throws away every key press that is waiting.
void FlushKeys();
// Waits for one new key press and forgets it. Each key wait first leaves what it waits for
// in keyWait.
void WaitKey(KeyWait wait);
// Waits for one new key press and leaves it in keyText and keyCode: an extended key as its
// scan code, any other key lower-cased. Clicks.
void GetKey(KeyWait wait);
// A cleared rectangle of text cells framed with double lines; leaves the text colours set
// to foreground and background.
void DrawBox(int top, int left, int bottom, int right, int foreground, int background);

// 400 Hz for 0.2 ticks.
void Beep();
// 1000, 2000 and 3000 Hz for 0.5 ticks each.
void RisingTone();
// 4000 Hz for 0.01 ticks.
void KeyClick();

// The sounds of a shot. Every tone of random pitch draws its random number, heard or not.
void FiringTune();
void MissTune();
void ImpactRumble();
void NearMissTune();
void LastRumble();

}  // namespace moonbarr
