/*
 * Chooses the wind, draws the fixed part of the status panel and runs the key loop of a turn, all
 * through the shared game state. The wind has to be chosen before the panel is drawn, since the
 * panel prints the stored speed and arrow. A turn then fills in the players' numbers, edits the
 * current player's angle and speed in place, and returns an outcome for the caller to act on.
 */
#include "aiming/aiming.h"

#include <cstdlib>

#include "game/start_up.h"
#include "machine/key_codes.h"
#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

void PrintValue(int row, int player, int colour, Int16 value) {
  Locate(row, state.panelColumn[player]);
  SetColour(colour);
  PrintUsing("###", value);
}

// One step of a value toward a limit; at the limit only a beep.
void Step(Int16& value, Int16 limit, int direction) {
  // The test is for equality, so the value must start within its limits; moving by one, it then
  // cannot jump past them.
  if (value == limit) {
    Beep();
  } else {
    value = ToInteger(value + direction);
  }
}

void LoseForLackOfMen() {
  SystemBeep();
  state.noMenLeft = true;
  Locate(5, 2);
  // Clears columns 2 to 79 of the row that holds the key legend, so that nothing of it shows
  // behind the message.
  PrintBlanks(78);
  Locate(5, 3);
  PrintIn(11 + state.currentPlayer, "You have no men left to shoot your gun!  ");
  PrintIn(9, "You lose...");
  PrintIn(4, "           Press any key");
  WaitKey(KeyWait::NoMenKey);
}

}  // namespace

void ChooseWind() {
  do {
    state.windSpeed = RandomInt(-50, 50);
  } while (state.windSpeed == 0);
  // The sign survives only in the arrow, because the panel prints the speed without it: -12 shows
  // as 12 with character 17.
  state.windArrowChar = state.windSpeed < 0 ? Int16{17} : Int16{16};
}

void DrawStatusPanel() {
  for (const int column : {3, 66}) {
    PrintAt(1, column, 6, "   Angle:");
    PrintAt(2, column, 6, "   Speed:");
    PrintAt(3, column, 6, "Men Left:");
  }
  PrintAt(1, 38, 6, "Wind");
  SetColour(9);
  Locate(2, 37);
  PrintUsing("##", std::abs(state.windSpeed));
  PrintAt(2, 40, 9, "mph");
  Locate(3, 39);
  PrintText(CharOf(state.windArrowChar));

  Locate(5, 3);
  PrintIn(6, "Game ");
  SetColour(2);
  PrintUsing("##      ", state.gameNumber);
  PrintIn(4, CharOf(24) + CharOf(25) + CharOf(26) + CharOf(27));
  PrintIn(6, " Adjust angle & speed        ");
  PrintIn(3, "F1");
  PrintIn(6, " Reset scene        ");
  PrintIn(4, "Esc");
  PrintIn(6, " Quit");
}

AimOutcome PlayTurn() {
  // Both counts are printed before the check below, so a player who has run out sees his 0 beside
  // the message.
  for (int p = 1; p <= 2; ++p) PrintValue(3, p, 3 + p, state.menLeft[p]);
  if (state.menLeft[state.currentPlayer] == 0) {
    LoseForLackOfMen();
    return AimOutcome::OutOfMen;
  }
  RisingTone();
  state.adjustingAngle = true;
  state.angleColour = 14;
  state.speedColour = 3;
  const int p = state.currentPlayer;
  for (;;) {
    // Both values are printed again on every pass, so the key cases need only change the state.
    PrintValue(1, p, state.angleColour, state.gunAngle[p]);
    PrintValue(2, p, state.speedColour, state.gunSpeed[p]);
    GetKey(KeyWait::Aiming);
    // The code of an ordinary key or the scan code of an extended one: F1 and ';' are alike.
    switch (state.keyCode) {
      case kScanRight:
        if (state.adjustingAngle) {
          Step(state.gunAngle[p], state.maxAngle, 1);
        } else {
          Step(state.gunSpeed[p], state.maxSpeed, 1);
        }
        break;
      case kScanLeft:
        if (state.adjustingAngle) {
          Step(state.gunAngle[p], state.minAngle, -1);
        } else {
          Step(state.gunSpeed[p], state.minSpeed, -1);
        }
        break;
      case kScanUp:
      case kScanDown:
        state.adjustingAngle = !state.adjustingAngle;
        // The two colours add up to 17, and the second line uses the angle's new colour. From 14
        // and 3, the angle becomes 17 - 14 = 3 and the speed 17 - 3 = 14.
        state.angleColour = ToInteger(17 - state.angleColour);
        state.speedColour = ToInteger(17 - state.angleColour);
        break;
      case kCodeEnter:
      case kCodeSpace:
        // Prints both values in colour 3, so that neither stays highlighted once the shot is
        // decided.
        PrintValue(1, p, 3, state.gunAngle[p]);
        PrintValue(2, p, 3, state.gunSpeed[p]);
        return AimOutcome::Fire;
      case kScanF1:
        return AimOutcome::ResetScene;
      case kCodeEsc:
        return AimOutcome::Quit;
      default:
        break;
    }
  }
}

}  // namespace moonbarr
