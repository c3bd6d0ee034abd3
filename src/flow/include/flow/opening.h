// The title and instructions screen and the choice of the game speed.
#pragma once

namespace moonbarr {

// Draws the title screen; returns without waiting.
void ShowTitleScreen();
// Takes the speed from the command line, or asks for it; sets actionSpeed and flightDelay.
void ChooseActionSpeed();

}  // namespace moonbarr
