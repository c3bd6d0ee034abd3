/*
 * Draws the opening screen and settles the pace of the game. The title drawing leaves an empty box
 * in which the speed question or the key prompt is then written, so it has to come first. The
 * chosen speed is also turned into a delay for the flight.
 */
#include "flow/opening.h"

#include "game/game_state.h"
#include "machine/text_services.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

void ShowTitleScreen() {
  RisingTone();

  DrawBox(1, 28, 5, 52, 6, 0);
  PrintAt(2, 31, 14, " Moonbarr");
  PrintAt(3, 31, 6, "     VGA ");
  PrintText(state.versionText);
  PrintAt(4, 31, 6, "  C++ edition, 2026");

  DrawBox(6, 1, 13, 24, 11, 0);
  PrintAt(7, 3, 6, "Moonbarr credits:");
  PrintAt(9, 3, 3, "Written anew in C++");
  PrintAt(10, 3, 3, "by the Moonbarr");
  PrintAt(11, 3, 3, "developers, 2026.");

  DrawBox(15, 1, 23, 24, 4, 0);
  PrintAt(16, 3, 6, "Requirements:");
  PrintAt(18, 3, 6, "*");
  PrintIn(9, " VGA Graphics with");
  PrintAt(19, 3, 9, "  color capability");
  PrintAt(21, 3, 6, "*");
  PrintIn(9, " Two people with");
  PrintAt(22, 3, 9, "  fun capability");

  DrawBox(6, 28, 19, 76, 13, 0);
  PrintAt(7, 30, 11, "Fire artillery shells at each other under the");
  PrintAt(8, 30, 11, "moonlit night sky!  Enjoy special VGA colors!");
  PrintAt(10, 30, 6, "*");
  PrintIn(5, "  Each time you shoot, 10 of your men desert");
  PrintAt(11, 30, 5, " because the gun is so darn loud, so hit your");
  PrintAt(12, 30, 5, " enemy quickly before you lose all your men!");
  PrintAt(14, 30, 6, "*");
  PrintIn(5, "  If your enemy hits close, some of your men");
  PrintAt(15, 30, 5, " are killed. If he's dead on target, so are");
  PrintAt(16, 30, 5, " you. At the end of each game, a statistical");
  PrintAt(17, 30, 5, " summary is displayed. At the end of 10 games,");
  PrintAt(18, 30, 5, " a grand summary with final ratings is shown.");

  // Left empty here: ChooseActionSpeed writes its prompts on rows 21 to 23 inside this frame.
  DrawBox(20, 30, 24, 74, 1, 0);
}

void ChooseActionSpeed() {
  const std::string tail = CommandTail();
  // Upper serves only the search, so a small s counts too; the one character after it is read as
  // the speed. With "/s7" p is 2 and the third character gives 7; with no S the speed becomes 0,
  // which leads to the question.
  const int p = FindText(1, Upper(tail), "S");
  state.actionSpeed = p > 0 ? ToInteger(Value(Mid(tail, p + 1, 1))) : Int16{0};
  if (state.actionSpeed >= 1 && state.actionSpeed <= 9) {
    PrintAt(22, 45, 10, "Press any key...");
    WaitKey(KeyWait::StartKey);
  } else {
    PrintAt(21, 33, 6, "On a scale of ");
    PrintIn(14, "1 ");
    PrintIn(2, "(slowest) ");
    PrintIn(6, "to ");
    PrintIn(14, "9");
    PrintIn(2, " (fastest)");
    PrintAt(22, 34, 6, "how fast do you want your game action?");
    PrintAt(23, 45, 12, "(Enter a number)");
    do {
      GetKey(KeyWait::SpeedQuestion);
      state.actionSpeed = ToInteger(Value(state.keyText));
    } while (state.actionSpeed <= 0);
  }
  // Each step of speed takes 5 off the delay: speed 1 gives 40, speed 9 gives 0.
  state.flightDelay = ToInteger(45 - (10 * state.actionSpeed) / 2.0);
}

}  // namespace moonbarr
