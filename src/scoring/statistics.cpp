/*
 * Lays both players' tallies over the battlefield, then asks whether to go on. ShowStatistics
 * draws each box before the text inside it, because DrawBox blanks its interior. AskNextGame later
 * writes into the gap in the footer row, so it belongs after ShowStatistics.
 */
#include "game/data_list.h"
#include "game/game_state.h"
#include "machine/text_services.h"
#include "scoring/scoring.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

// Follows the program's name and version in the footer; the middle stays clear for the
// question that covers columns 34-47.
constexpr const char* kFooterCredit =
    "- C++ edition"
    "                    "
    "by the Moonbarr developers";

// The value prints right behind the label, so labels padded to one length, 25 characters here,
// keep the numbers aligned.
void PrintTally(int row, int column, const char* label, int player, const char* format,
                Int16 value) {
  PrintAt(row, column, 6, label);
  SetColour(3 + player);
  PrintUsing(format, value);
}

}  // namespace

void ShowStatistics() {
  DrawBox(1, 1, 12, 80, 14, 0);
  PrintAt(2, 33, 14, "Game  Statistics");
  DrawBox(3, 33, 10, 48, 9, 0);
  PrintAt(5, 38, 2, "Game");
  PrintNumber(state.gameNumber);
  PrintAt(7, 40, 2, "of");
  PrintAt(9, 40, 2, "10");

  PrintAt(2, 3, 6, "Date ");
  const std::string date = DateText();
  SetColour(3);
  PrintText(Left(date, 6) + Right(date, 2));
  PrintAt(2, 69, 6, "Time ");
  SetColour(3);
  PrintText(Left(TimeText(), 5));

  PrintAt(11, 3, 8, state.programName + " " + state.versionText + kFooterCredit);

  // The loop reads one column per player, so the list must be set back to its start for each
  // showing.
  RestoreData(kStatisticsColumnsLine);
  for (int p = 1; p <= 2; ++p) {
    const int column = ToInteger(ReadNumber());
    PrintTally(4, column, "Casualties this game-    ", p, "###", state.gameCasualties[p]);
    PrintTally(6, column, "Total Casualties so far- ", p, "###", state.totalCasualties[p]);
    PrintTally(8, column, "Total Games won so far-  ", p, " ##", state.gamesWon[p]);
  }
}

bool AskNextGame() {
  RisingTone();
  PrintAt(11, 34, 12, "Another round?");
  for (;;) {
    // Letters arrive lower-cased, so Y answers as y does.
    GetKey(KeyWait::AnotherRound);
    if (state.keyText == "y") return true;
    if (state.keyText == "n") return false;
  }
}

}  // namespace moonbarr
