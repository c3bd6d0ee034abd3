/*
 * Plays a whole series as a state machine: each pass of the loop does the work of one step and
 * picks the next, until the series ends. The shared state carries the player to move and the game
 * number from step to step, so it is reset first and StartUp fills it before the title screen. A
 * turn leads to another turn, a scene reset, the statistics or the end, as the aiming and the shot
 * decide.
 */
#include "game/program.h"

#include "aiming/aiming.h"
#include "battlefield/battlefield.h"
#include "game/opening.h"
#include "platform/text_services.h"
#include "scoring/scoring.h"
#include "shot/shot.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

// The states of the series; a turn ends in one of them.
enum class Step { GameStart, Turn, LostForLackOfMen, Statistics, NextGame, SeriesEnd };

Step AfterAim(AimOutcome outcome) {
  switch (outcome) {
    case AimOutcome::Fire:
      // Any outcome but the next turn leads straight to the statistics, without the RecordGameEnd
      // call that a loss for lack of men makes.
      return FireShot() == ShotOutcome::NextTurn ? Step::Turn : Step::Statistics;
    case AimOutcome::ResetScene:
      // Undone again by the game start and the moon drawing: the same game, the same phase.
      state.gameNumber = static_cast<Int16>(state.gameNumber - 1);
      state.moonShadowOffset = static_cast<float>(state.moonShadowOffset + 4.5);
      return Step::GameStart;
    case AimOutcome::Quit:
      return Step::SeriesEnd;
    case AimOutcome::OutOfMen:
      return Step::LostForLackOfMen;
  }
  return Step::SeriesEnd;
}

Step AfterStatistics() {
  // From game 10 on the series ends without the question, as the number is tested first.
  if (state.gameNumber >= 10 || !AskNextGame()) return Step::SeriesEnd;
  // currentPlayer holds the winner: the loser opens the next game.
  state.currentPlayer = static_cast<Int16>(3 - state.currentPlayer);
  return Step::GameStart;
}

}  // namespace

Int16 RandomInt(Int16 lo, Int16 hi) {
  // The + 1 lets hi come up: from 1 to 2, a draw of 0.3 gives 1 + Floor(0.6) = 1 and a draw of 0.5
  // gives 1 + Floor(1.0) = 2.
  return static_cast<Int16>(lo + Floor((hi - lo + 1) * Random()));
}

void StartUp() {
  // Seeding comes before RandomInt picks the opening player below.
  SeedRandom(TimeOfDaySeed());
  state.programName = "Moonbarr";
  state.versionText = "4.5 ";
  state.degToRad = 0.017745329;
  state.currentPlayer = RandomInt(1, 2);
  state.maxAngle = 150;
  state.minAngle = 10;
  state.maxSpeed = 999;
  state.minSpeed = 100;
  state.panelColumn[1] = 13;
  state.panelColumn[2] = 76;
  state.moonShadowOffset = 44;
  state.gunDrawString[1] = "c4 bd5 r6 u6 h5 e5 l2 g10 d6 r6";
  state.gunDrawString[2] = "c5 bd5 l6 u6 e5 h5 r2 f10 d6 l6";
  state.burstDrawString = "c6h15E2F2E2F2E2F2E2F2E2F2E2F2E2F2E2F2G16";
  SetTextScreen();
  SetColour(0, 0, 0);
  ClearScreen();
}

void StartGame() {
  ResetBattlefieldView();
  for (int p = 1; p <= 2; ++p) {
    state.gameCasualties[p] = 0;
    state.menLeft[p] = 100;
    state.gunAngle[p] = 75;
    state.gunSpeed[p] = 300;
  }
  // A scene reset has lowered the number first, so game 3 starts again as 2 + 1 = 3.
  state.gameNumber = static_cast<Int16>(state.gameNumber + 1);
  GenerateTerrain();
  DrawScene();
  ChooseWind();
  DrawStatusPanel();
}

void RunProgram() {
  state = GameState{};
  StartUp();
  ShowTitleScreen();
  ChooseActionSpeed();
  InitGraphicsScreen();
  Step step = Step::GameStart;
  while (step != Step::SeriesEnd) {
    switch (step) {
      case Step::GameStart:
        StartGame();
        step = Step::Turn;
        break;
      case Step::Turn:
        step = AfterAim(PlayTurn());
        break;
      case Step::LostForLackOfMen:
        RecordGameEnd();
        step = Step::Statistics;
        break;
      case Step::Statistics:
        ShowStatistics();
        step = Step::NextGame;
        break;
      case Step::NextGame:
        step = AfterStatistics();
        break;
      case Step::SeriesEnd:
        break;
    }
  }
  if (state.gameNumber > 0) ShowFinalRating();
  ShowFarewell();
}

}  // namespace moonbarr
