/*
 * Checks the words the page speaks for someone who cannot see the screen. At each key wait a
 * Narrator gets the state of the game, compares it with the state before and returns only what is
 * new: whole lines, the name of the screen, and the setting being changed. Order matters for that
 * reason, and most tests first pass a plain aiming state as the starting point. The expected texts
 * are exact, punctuation included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/page_speech.h"

namespace moonbarr {
namespace {

// The left gun's turn in game 2, wind 12 to the left, both guns at their start.
KeyWaitInfo Aiming() {
  // The arrays are indexed by player, 1 for the left gun and 2 for the right. A wind below zero
  // blows to the left.
  KeyWaitInfo wait;
  wait.kind = KeyWait::Aiming;
  wait.player = 1;
  wait.gameNumber = 2;
  wait.scenes = 2;
  wait.wind = -12;
  for (int p = 1; p <= 2; ++p) {
    wait.angle[p] = 75;
    wait.speed[p] = 300;
    wait.men[p] = 100;
  }
  return wait;
}

// Joins the lines with a bar, so that one comparison checks the words, their order and where one
// line ends.
std::string All(const Speech& speech) {
  std::string text;
  for (const std::string& line : speech.lines) text += (text.empty() ? "" : " | ") + line;
  return text;
}

TEST(Narrator, SaysTheBattlefieldAndTheTurnThenEachSettingOnce) {
  Narrator narrator;
  KeyWaitInfo wait = Aiming();
  Speech speech = narrator.KeyWait(wait);
  EXPECT_EQ(All(speech),
            "Game 2. The wind blows 12 miles an hour to the left. | "
            "The left gun's turn: angle 75, speed 300, 100 men.");
  EXPECT_EQ(speech.screen, "The battlefield, game 2");
  EXPECT_EQ(speech.setting, "");

  // The same turn: only the value set, for the page to say once it rests.
  wait.angle[1] = 76;
  // A changed value goes into the setting rather than the lines, so that holding a key does not
  // queue up a sentence for each step.
  speech = narrator.KeyWait(wait);
  EXPECT_TRUE(speech.lines.empty());
  EXPECT_EQ(speech.setting, "Angle 76");
  wait.adjustingAngle = false;
  // Switching from angle to speed names the new setting with its present value; the change to 299
  // after it is said in the short form.
  EXPECT_EQ(narrator.KeyWait(wait).setting, "Adjusting the speed: 300");
  wait.speed[1] = 299;
  EXPECT_EQ(narrator.KeyWait(wait).setting, "Speed 299");
  // A key that changed nothing (a value at its limit) says nothing.
  speech = narrator.KeyWait(wait);
  EXPECT_TRUE(speech.lines.empty() && speech.setting.empty());

  // F1: a new battlefield in the same game, the same gun to move.
  wait = Aiming();
  // The number of scenes is what marks a new battlefield here. The game number stays 2, so the
  // line does not name the game again.
  wait.scenes = 3;
  wait.wind = 7;
  EXPECT_EQ(All(narrator.KeyWait(wait)),
            "A new battlefield. The wind blows 7 miles an hour to the right. | "
            "The left gun's turn: angle 75, speed 300, 100 men.");
}

TEST(Narrator, SaysWhereEachShellCameDownAndWhatItDid) {
  struct Case {
    const char* what;
    // The first two rows differ only in this count. With the impact a miss in both, an unchanged
    // count must mean that the shell left the field.
    int shells;  // after the shot; 0: none came down inside the field
    Impact impact;
    int enemyMen;
    const char* said;
  };
  const Case cases[] = {
      {"off the field", 0, Impact::Miss, 100, "The left gun's shell flies off the battlefield."},
      {"a miss", 1, Impact::Miss, 100, "The left gun's shell lands 85 from the right gun."},
      {"a near miss", 1, Impact::NearMiss, 88,
       "The left gun's shell lands 85 from the right gun and kills 12 of its men."},
      {"a near miss that kills none", 1, Impact::NearMiss, 100,
       "The left gun's shell lands 85 from the right gun."},
  };
  for (const Case& c : cases) {
    // A new narrator for each row, since one that had heard the previous row would compare against
    // the wrong state.
    Narrator narrator;
    const KeyWaitInfo aiming = Aiming();
    // What is said here does not matter; the call gives the narrator the 100 men and no shots that
    // the next state is measured against.
    narrator.KeyWait(aiming);
    KeyWaitInfo next = aiming;
    next.player = 2;
    next.shotsFired = 1;
    next.shells = c.shells;
    next.lastShell = c.impact;
    next.lastShellDistance = 85;
    next.men[1] = 90;
    // The dead are the difference between the two states: 100 men before and 88 after make 12
    // killed. With no difference the sentence leaves the killing out.
    next.men[2] = c.enemyMen;
    EXPECT_EQ(All(narrator.KeyWait(next)),
              std::string(c.said) + " | Men left: left gun 90, right gun " +
                  std::to_string(c.enemyMen) + ". | The right gun's turn: angle 75, speed 300, " +
                  std::to_string(c.enemyMen) + " men.")
        << c.what;
  }
}

TEST(Narrator, SaysTheEndOfAGameItsStatisticsTheQuestionAndTheFinalRating) {
  Narrator narrator;
  narrator.KeyWait(Aiming());
  // A hit ends the game: the statistics and the question.
  KeyWaitInfo question = Aiming();
  question.kind = KeyWait::AnotherRound;
  question.shotsFired = 1;
  question.shells = 1;
  question.lastShell = Impact::Hit;
  question.gamesWon[1] = 2;
  question.gameCasualties[1] = 10;
  question.gameCasualties[2] = 100;
  question.casualties[1] = 30;
  question.casualties[2] = 250;
  Speech speech = narrator.KeyWait(question);
  EXPECT_EQ(All(speech),
            "The left gun's shell hits the right gun! | Game 2 is over: the left gun wins. "
            "Casualties this game: left gun 10, right gun 100; in the series: left gun 30, "
            "right gun 250. Games won: left gun 2, right gun 0. | Another round? Yes or no.");
  EXPECT_EQ(speech.screen, "The game's statistics, game 2");

  // No: the final rating.
  KeyWaitInfo farewell = question;
  // Shots and shells stay as they were in the question, so the hit and the end of the game must
  // not be told a second time.
  farewell.kind = KeyWait::FarewellKey;
  farewell.percentWon[1] = 100;
  // The casualty rate is text that is already formatted, while the other two ratings are numbers.
  farewell.casualtyRate[1] = "15.0";
  farewell.overallRating[1] = 145;
  farewell.percentWon[2] = 0;
  farewell.casualtyRate[2] = "125.0";
  farewell.overallRating[2] = 15;
  speech = narrator.KeyWait(farewell);
  EXPECT_EQ(All(speech),
            "Final rating. The left gun: 100 percent of games won, a casualty rate of 15.0, an "
            "overall rating of 145. The right gun: 0 percent of games won, a casualty rate of "
            "125.0, an overall rating of 15. | Thank you! Press any key.");
  EXPECT_EQ(speech.screen, "The final rating");

  // Esc while aiming ends the series without a game over.
  Narrator quit;
  quit.KeyWait(Aiming());
  // Starting again from the aiming state leaves out the shot and the won game, so the narrator has
  // no result to announce.
  farewell = Aiming();
  farewell.kind = KeyWait::FarewellKey;
  EXPECT_EQ(quit.KeyWait(farewell).lines.front(), "The series ends.");
}

TEST(Narrator, SaysTheTitleTheQuestionOfSpeedAndAGunWithoutMen) {
  Narrator narrator;
  KeyWaitInfo wait;
  wait.kind = KeyWait::SpeedQuestion;
  Speech speech = narrator.KeyWait(wait);
  EXPECT_EQ(speech.screen, "The title screen");
  EXPECT_EQ(All(speech),
            "Moonbarr. How fast do you want your game action? Choose a speed from 1, the "
            "slowest, to 9, the fastest.");
  wait = Aiming();
  wait.kind = KeyWait::NoMenKey;
  // The men still stand at 100 in this state: the kind of wait decides the sentence, and the
  // player names the gun that has lost.
  wait.player = 2;
  EXPECT_EQ(All(Narrator().KeyWait(wait)),
            "The right gun has no men left to shoot its gun and loses the game. Press any key.");
}

}  // namespace
}  // namespace moonbarr
