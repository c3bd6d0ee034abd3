// The statistics after each game, the next-game question, the final rating and the
// farewell.
#pragma once

namespace moonbarr {

// The tallies of the game just ended, over the battlefield.
void ShowStatistics();
// "Another round?": true for y, false for n; other keys are ignored.
bool AskNextGame();
// Each player's share of games won, casualty rate and overall rating.
void ShowFinalRating();
// Thanks the players, waits for a key and restores the text screen: the program's last
// routine, after which it returns to DOS.
void ShowFarewell();

}  // namespace moonbarr
