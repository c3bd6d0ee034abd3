#include "game/data_list.h"
#include "game/game_state.h"
#include "machine/text_services.h"
#include "scoring/scoring.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

void ShowFinalRating() {
  RestoreData(kRatingColumnsLine);
  DrawBox(10, 3, 20, 78, 13, 0);
  Locate(11, 35);
  PrintText("Final Rating");
  for (int p = 1; p <= 2; ++p) {
    const Int16 percentWon =
        state.gamesWon[p] == 0 ? Int16{0} : ToInteger(100.0 * state.gamesWon[p] / state.gameNumber);
    const int column = ToInteger(ReadNumber());
    PrintAt(13, column, 6, "Percent Games Won-    ");
    SetColour(3 + p);
    PrintUsing("###%", percentWon);
    PrintAt(15, column, 6, "Average Casualty Rate- ");
    SetColour(3 + p);
    PrintUsing("##.#", static_cast<double>(state.totalCasualties[p]) / state.gameNumber);
    PrintAt(17, column, 6, "Overall Rating-       ");
    SetColour(14);
    PrintUsing("###", IntDivide(state.totalCasualties[3 - p], 2) + 10 * state.gamesWon[p]);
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
  WaitKey(KeyWait::FarewellKey);
  SetTextScreen();
  SetColour(7, 0, 0);
  ClearScreen();
}

}  // namespace moonbarr
