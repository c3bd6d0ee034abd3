/*
 * Puts the game into spoken sentences at each key wait. The Narrator keeps the last wait it was
 * given, and KeyWait works out what happened by comparing the counts and settings in that one with
 * the new one; the helpers above it only build text from one or both. The waits must therefore
 * come in order, and a new run needs a fresh Narrator, or its first wait would be compared with
 * the old run's last.
 */
#include "web/page_speech.h"

namespace moonbarr {

namespace {

std::string Gun(int player) {
  return player == 1 ? "the left gun" : "the right gun";
}

// Only a to z change, by the 32 that lies between the cases in ASCII; empty text comes back as it
// is.
std::string Capital(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string Number(int n) {
  return std::to_string(n);
}

// "left gun 80, right gun 92"
std::string BothGuns(const PerPlayer<int>& values) {
  return "left gun " + Number(values[1]) + ", right gun " + Number(values[2]);
}

// The sign of the wind is its direction: -7 is told as 7 miles an hour to the left.
std::string Scene(const KeyWaitInfo& wait, bool sameGame) {
  std::string line = sameGame ? "A new battlefield." : "Game " + Number(wait.gameNumber) + ".";
  const int wind = wait.wind < 0 ? -wait.wind : wait.wind;
  return line + " The wind blows " + Number(wind) + " miles an hour to the " +
         (wait.wind < 0 ? "left." : "right.");
}

std::string Turn(const KeyWaitInfo& wait) {
  const int p = wait.player;
  return Capital(Gun(p)) + "'s turn: angle " + Number(wait.angle[p]) + ", speed " +
         Number(wait.speed[p]) + ", " + Number(wait.men[p]) + " men.";
}

// What the shell fired since the last wait did.
std::string Shot(const KeyWaitInfo& before, const KeyWaitInfo& now) {
  // Read from the wait before, as the turn may have passed to the other gun by now.
  const int shooter = before.player;
  // The players are 1 and 2, so 3 less one of them gives the other.
  const int enemy = 3 - shooter;
  const std::string shell = Capital(Gun(shooter)) + "'s shell ";
  // The shot added no shell to the count, so it is told without reading lastShell or
  // lastShellDistance.
  if (now.shells == before.shells) return shell + "flies off the battlefield.";
  const std::string distance = "lands " + Number(now.lastShellDistance) + " from " + Gun(enemy);
  switch (now.lastShell) {
    case Impact::Hit:
      return shell + "hits " + Gun(enemy) + "!";
    case Impact::OwnGun:
      return shell + "falls on its own gun!";
    case Impact::NearMiss: {
      // The dead are the difference between the two waits: 20 men before and 17 now make 3 killed.
      const int killed = before.men[enemy] - now.men[enemy];
      if (killed > 0) return shell + distance + " and kills " + Number(killed) + " of its men.";
      return shell + distance + ".";
    }
    case Impact::Miss:
      break;
  }
  return shell + distance + ".";
}

std::string GameOver(const KeyWaitInfo& before, const KeyWaitInfo& now) {
  // The winner is the one whose count of games rose. This holds only when a game has just been
  // won, which KeyWait checks first: with no rise at all it would name player 2.
  const int winner = now.gamesWon[1] > before.gamesWon[1] ? 1 : 2;
  return "Game " + Number(now.gameNumber) + " is over: " + Gun(winner) +
         " wins. Casualties this game: " + BothGuns(now.gameCasualties) +
         "; in the series: " + BothGuns(now.casualties) + ". Games won: " + BothGuns(now.gamesWon) +
         ".";
}

std::string Rating(const KeyWaitInfo& wait) {
  std::string line = "Final rating.";
  for (int p = 1; p <= 2; ++p) {
    // The casualty rate goes in as it stands, without Number.
    line += " " + Capital(Gun(p)) + ": " + Number(wait.percentWon[p]) +
            " percent of games won, a casualty rate of " + wait.casualtyRate[p] +
            ", an overall rating of " + Number(wait.overallRating[p]) + ".";
  }
  return line;
}

}  // namespace

Speech Narrator::KeyWait(const KeyWaitInfo& now) {
  Speech speech;
  // The first wait has nothing before it; first keeps the default values here from being taken for
  // a shot or a finished game.
  const KeyWaitInfo before = last_.value_or(KeyWaitInfo{});
  const bool first = !last_;
  last_ = now;
  const auto say = [&speech](std::string line) { speech.lines.push_back(std::move(line)); };
  const bool shot = !first && now.shotsFired > before.shotsFired;
  const bool gameOver =
      !first && now.gamesWon[1] + now.gamesWon[2] > before.gamesWon[1] + before.gamesWon[2];
  // Said ahead of the switch, so that the shell's fate is heard before the scene, turn or result
  // that follows from it.
  if (shot) say(Shot(before, now));
  switch (now.kind) {
    case KeyWait::StartKey:
      speech.screen = "The title screen";
      say("Moonbarr. Press any key to start.");
      break;
    case KeyWait::SpeedQuestion:
      speech.screen = "The title screen";
      say("Moonbarr. How fast do you want your game action? Choose a speed from 1, the "
          "slowest, to 9, the fastest.");
      break;
    case KeyWait::Aiming: {
      speech.screen = "The battlefield, game " + Number(now.gameNumber);
      const bool newScene = first || now.scenes != before.scenes;
      if (newScene) say(Scene(now, !first && before.gameNumber == now.gameNumber));
      if (shot) say("Men left: " + BothGuns(now.men) + ".");
      // The whole turn is told only when something other than the aim has changed. Otherwise the
      // same player is still aiming, and only the changed setting is given below.
      if (newScene || shot || before.kind != KeyWait::Aiming || before.player != now.player) {
        say(Turn(now));
        break;
      }
      const int p = now.player;
      // One change is told per wait, the switch between angle and speed first. An angle going from
      // 45 to 46 gives "Angle 46" in setting and adds no line.
      if (now.adjustingAngle != before.adjustingAngle) {
        speech.setting = now.adjustingAngle ? "Adjusting the angle: " + Number(now.angle[p])
                                            : "Adjusting the speed: " + Number(now.speed[p]);
      } else if (now.angle[p] != before.angle[p]) {
        speech.setting = "Angle " + Number(now.angle[p]);
      } else if (now.speed[p] != before.speed[p]) {
        speech.setting = "Speed " + Number(now.speed[p]);
      }
      break;
    }
    case KeyWait::NoMenKey:
      speech.screen = "The battlefield, game " + Number(now.gameNumber);
      say(Capital(Gun(now.player)) + " has no men left to shoot its gun and loses the game. " +
          "Press any key.");
      break;
    case KeyWait::AnotherRound:
      speech.screen = "The game's statistics, game " + Number(now.gameNumber);
      if (gameOver) say(GameOver(before, now));
      say("Another round? Yes or no.");
      break;
    case KeyWait::FarewellKey:
      speech.screen = "The final rating";
      if (gameOver) {
        say(GameOver(before, now));
      } else if (before.kind == KeyWait::Aiming) {
        // No game was won since the last wait, yet the player was aiming: the series was ended in
        // mid-game.
        say("The series ends.");
      }
      say(Rating(now));
      say("Thank you! Press any key.");
      break;
    case KeyWait::None:
      break;
  }
  return speech;
}

}  // namespace moonbarr
