// The statistics after each game, the next-game question, the final rating and the
// farewell.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// A player's final rating: the share of games won, the casualties per game and the overall
// rating, from the tallies as they stand.
struct PlayerRating {
  Int16 percentWon = 0;
  double casualtyRate = 0;
  int overall = 0;
};
PlayerRating RatingOf(const GameState& s, int player);
// The formats the final rating shows them in.
inline constexpr const char* kPercentWonFormat = "###%";
inline constexpr const char* kCasualtyRateFormat = "##.#";
inline constexpr const char* kOverallRatingFormat = "###";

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
