/*
 * Runs the program as a small state machine: each step does its work and names the next, until
 * SeriesEnd leaves the loop for the farewell. Turns repeat while shots end in NextTurn; a finished
 * game passes through the statistics to the next game start. The global state carries the series
 * from one game to the next.
 */
#include "flow/program.h"

#include "aiming/aiming.h"
#include "battlefield/battlefield.h"
#include "flow/opening.h"
#include "game/start_up.h"
#include "machine/text_services.h"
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
      ++state.shotsFired;
      return FireShot() == ShotOutcome::NextTurn ? Step::Turn : Step::Statistics;
    case AimOutcome::ResetScene:
      // Undone again by the game start and the moon drawing: the same game, the same phase.
      state.gameNumber = ToInteger(state.gameNumber - 1);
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
  // After the tenth game the first test already decides, so the question is not asked.
  if (state.gameNumber >= 10 || !AskNextGame()) return Step::SeriesEnd;
  // currentPlayer holds the winner: the loser opens the next game.
  state.currentPlayer = ToInteger(3 - state.currentPlayer);
  return Step::GameStart;
}

}  // namespace

void StartGame() {
  ResetBattlefieldView();
  for (int p = 1; p <= 2; ++p) {
    state.gameCasualties[p] = 0;
    state.menLeft[p] = 100;
    state.gunAngle[p] = 75;
    state.gunSpeed[p] = 300;
  }
  state.gameNumber = ToInteger(state.gameNumber + 1);
  // Goes up at a scene reset as well, while gameNumber comes out unchanged there (4 becomes 3 in
  // AfterAim, then 4 again). The computer player forgets its plan and last miss when this number
  // changes.
  ++state.scenesStarted;
  GenerateTerrain();
  DrawScene();
  ChooseWind();
  DrawStatusPanel();
}

void RunProgram() {
  // Clears what an earlier run in the same process left, so it must come before StartUp.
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
  // Keep this the same test as in DescribeKeyWait, which fills in the rating figures for the host
  // on this condition.
  if (state.gameNumber > 0) ShowFinalRating();
  ShowFarewell();
}

}  // namespace moonbarr
