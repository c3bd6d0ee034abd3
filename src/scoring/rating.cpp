/*
 * Turns the running tallies into closing ratings and ends the program's display. RatingOf computes
 * from the state it is handed and prints nothing; ShowFinalRating calls it for each player and
 * prints the result in that player's column.
 */
#include "game/data_list.h"
#include "game/game_state.h"
#include "machine/text_services.h"
#include "scoring/scoring.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

PlayerRating RatingOf(const GameState& s, int player) {
  PlayerRating rating;
  // Two wins in three games give 66.7, rounded to 67. The divisor is gameNumber, so a game must
  // have been counted first.
  rating.percentWon =
      s.gamesWon[player] == 0 ? Int16{0} : ToInteger(100.0 * s.gamesWon[player] / s.gameNumber);
  rating.casualtyRate = static_cast<double>(s.totalCasualties[player]) / s.gameNumber;
  // Half the enemy's losses plus ten per win: 150 enemy casualties and two wins make 75 + 20 = 95.
  rating.overall = IntDivide(s.totalCasualties[3 - player], 2) + 10 * s.gamesWon[player];
  return rating;
}

void ShowFinalRating() {
  RestoreData(kRatingColumnsLine);
  DrawBox(10, 3, 20, 78, 13, 0);
  Locate(11, 35);
  PrintText("Final Rating");
  for (int p = 1; p <= 2; ++p) {
    const PlayerRating rating = RatingOf(state, p);
    const int column = ToInteger(ReadNumber());
    PrintAt(13, column, 6, "Percent Games Won-    ");
    SetColour(3 + p);
    PrintUsing(kPercentWonFormat, rating.percentWon);
    PrintAt(15, column, 6, "Average Casualty Rate- ");
    SetColour(3 + p);
    PrintUsing(kCasualtyRateFormat, rating.casualtyRate);
    PrintAt(17, column, 6, "Overall Rating-       ");
    SetColour(14);
    PrintUsing(kOverallRatingFormat, rating.overall);
  }
}

void ShowFarewell() {
  RisingTone();
  DrawBox(23, 10, 25, 71, 1, 0);
  Locate(24, 13);
  SetColour(12);
  PrintText("Thank You!             ");
  SetColour(11);
  PrintText("Press any key to return to DOS... ");
  // Keeps the thanks readable until a key is pressed.
  WaitKey(KeyWait::FarewellKey);
  SetTextScreen();
  SetColour(7, 0, 0);
  ClearScreen();
}

}  // namespace moonbarr
