// The play session's rules against a fake host: whose presses count at each key wait, the
// keys the run types by itself, the menu, the pads, and events that come before the machine
// starts or after it stops. What happens "while the game waits" is scripted into the clock.
#include "hosting/play_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>

#include "machine/key_codes.h"
#include "machine/program_exit.h"
#include "support/fresh_battlefield.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

constexpr KeyPress kEnter{kCodeEnter, 0};
constexpr KeyPress kEsc{kCodeEsc, 0};
constexpr KeyPress kF1{0, kScanF1};
constexpr KeyPress kRight{0, kScanRight};

// The effects, noted.
class FakeEffects : public NoEffects {
 public:
  std::string SetSound(bool on, int volume) override {
    sound = on ? volume : 0;
    return "";
  }
  std::string SaveScreenshot(const std::string&) override { return "moonbarr: saved it"; }
  void ShowPanel(const TextPanel& shown) override {
    panel = true;
    lastPanel = shown;
    panelText.clear();
    for (const PanelCell& cell : shown.cells) panelText += static_cast<char>(cell.character);
  }
  void HidePanel() override { panel = false; }
  void FreezeClock() override { frozen = true; }
  void ThawClock() override { frozen = false; }
  void KeepSetting(Setting which, const Settings& now) override {
    kept.push_back(which);
    settings = now;
  }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowNote(const std::string& text) override { notes.push_back(text); }
  void Say(const std::string& line) override { said.push_back(line); }
  void Rumble(const RumbleStrength& rumble) override { rumbles.push_back(rumble); }
  void Quit() override { quit = true; }
  void ShowKeyWait(const KeyWaitInfo&, PersonsKeys keys) override { told.push_back(keys); }

  int sound = -1;
  bool panel = false;
  TextPanel lastPanel;
  std::string panelText;  // its characters, row after row
  std::vector<PersonsKeys> told;
  bool frozen = false;
  bool quit = false;
  std::vector<Setting> kept;
  Settings settings;
  std::vector<std::string> statuses;
  std::vector<std::string> notes;
  std::vector<std::string> said;
  std::vector<RumbleStrength> rumbles;
};

// The game's clock: each rest lets the next scripted event happen (the person presses
// something while the game waits), or else passes at once to its deadline.
class ScriptedClock : public SessionClock {
 public:
  std::int64_t Now() override { return now; }
  void Rest(std::int64_t deadline) override {
    if (!whileResting.empty()) {
      const auto next = whileResting.front();
      whileResting.pop_front();
      next();
      return;
    }
    if (deadline == std::numeric_limits<std::int64_t>::max()) {
      throw std::runtime_error("the session waits for a key that never comes");
    }
    now = deadline;
  }
  void Wake() override {}

  std::int64_t now = 0;
  std::deque<std::function<void()>> whileResting;
};

// The other machine, which sends nothing but notes what goes to it.
class QuietPartner : public Partner {
 public:
  explicit QuietPartner(Seat seat) : seat_(seat) {}
  Seat seat() const override { return seat_; }
  void SetWake(std::function<void()>) override {}
  void KeyWaitBegins(const KeyWaitInfo&) override {}
  void Press(KeyPress key) override { pressed.push_back(key); }
  std::optional<KeyPress> Take() override {
    if (keys.empty()) return std::nullopt;
    const KeyPress key = keys.front();
    keys.pop_front();
    return key;
  }
  bool Failed() const override { return false; }
  void Check() const override {}
  std::optional<Seat> Away() const override { return away; }
  bool CatchingUp() const override { return catchingUp; }

  std::vector<KeyPress> pressed;
  std::deque<KeyPress> keys;
  std::optional<Seat> away;
  bool catchingUp = false;

 private:
  Seat seat_;
};

// A key wait; the computer sees a fresh game behind it, where it answers with Enter.
KeyWaitInfo Wait(KeyWait kind, int player = 1) {
  static const GameState fresh;
  KeyWaitInfo wait;
  wait.kind = kind;
  wait.player = player;
  wait.game = &fresh;
  return wait;
}

// A session on a fake host and a machine of its own, whose keyboard the test reads.
class SessionTest : public testing::Test {
 protected:
  void Start(KeyFeeder feeder = {}, Settings settings = {}) {
    session_.emplace(effects_, clock_, pads_, settings, 7, std::move(feeder));
  }
  MachineView Machine() { return StartMachine(quiet_, {}); }
  std::vector<KeyPress> Taken(const MachineView& machine) {
    std::vector<KeyPress> keys;
    while (const auto key = machine.keyboard().Pop()) keys.push_back(*key);
    return keys;
  }
  // Answers the wait with these events happening while it waits; returns the keys taken.
  std::vector<KeyPress> Answer(const MachineView& machine, const KeyWaitInfo& wait,
                               std::vector<std::function<void()>> events) {
    clock_.whileResting.assign(events.begin(), events.end());
    session_->WaitForKey(wait, clock_.now);
    return Taken(machine);
  }
  void Pads(std::vector<PadEvent> events) { session_->PadEvents(events); }
  void Press(int slot, PadControl control) { Pads({{PadEvent::Kind::kPress, slot, control, {}}}); }

  FakeEffects effects_;
  ScriptedClock clock_;
  PadBoard pads_;
  test::QuietHost quiet_;
  std::optional<PlaySession> session_;
};

TEST_F(SessionTest, EventsBeforeTheMachineStartsOrAfterItStopsAreDroppedWithoutHarm) {
  Start();
  const std::vector<std::pair<const char*, std::function<void()>>> events = {
      {"a key", [&] { session_->PersonPressed(kEnter); }},
      {"a key going down",
       [&] {
         session_->KeyDown({KeyAction::Kind::Key, kEnter}, {});
       }},
      {"a pad's press", [&] { Press(1, PadControl::kA); }},
      {"F12 and Esc",
       [&] {
         session_->KeyDown({KeyAction::Kind::Menu, {}}, {});
         session_->KeyDown({KeyAction::Kind::Key, kEsc}, MenuKey::kBack);
       }},
      {"Print Screen",
       [&] {
         session_->KeyDown({KeyAction::Kind::Screenshot, {}}, {});
       }},
  };
  for (const auto& [what, event] : events) event();
  const MachineView machine = Machine();
  EXPECT_TRUE(machine.keyboard().Empty());
  session_->MachineStarted(machine);
  session_->MachineStopped();
  for (const auto& [what, event] : events) event();
  EXPECT_TRUE(machine.keyboard().Empty());
  EXPECT_FALSE(effects_.frozen);
}

TEST_F(SessionTest, ThePersonsKeysCountOnlyWhereThePersonAnswers) {
  struct Case {
    const char* what;
    Seat seat;
    KeyWaitInfo wait;
    KeyPress typed;
    bool counts;    // the game takes it here
    bool goesOver;  // it goes to the other machine instead
  };
  const Case cases[] = {
      {"alone", Seat::Alone, Wait(KeyWait::Aiming, 2), kRight, true, false},
      {"the host at the guest's aiming", Seat::Host, Wait(KeyWait::Aiming, 2), kRight, false,
       false},
      {"the guest at its own aiming", Seat::Guest, Wait(KeyWait::Aiming, 2), kRight, false, true},
      {"the guest at the speed question",
       Seat::Guest,
       Wait(KeyWait::SpeedQuestion),
       {'5', 0},
       false,
       false},
  };
  for (const Case& c : cases) {
    QuietPartner partner(c.seat);
    Start(KeyFeeder({}, std::nullopt, c.seat == Seat::Alone ? nullptr : &partner));
    const MachineView machine = Machine();
    session_->MachineStarted(machine);
    // The key the game takes in the end comes from the other machine, where it answers.
    std::vector<KeyPress> taken;
    try {
      taken = Answer(machine, c.wait, {[&] {
                       session_->PersonPressed(c.typed);
                       partner.keys.push_back(kEnter);
                     }});
    } catch (const std::runtime_error&) {
    }
    if (c.counts) {
      EXPECT_EQ(taken, std::vector<KeyPress>{c.typed}) << c.what;
    } else {
      EXPECT_TRUE(std::find(taken.begin(), taken.end(), c.typed) == taken.end()) << c.what;
    }
    EXPECT_EQ(partner.pressed == std::vector<KeyPress>{c.typed}, c.goesOver) << c.what;
    session_.reset();  // before its partner goes
  }
}

TEST_F(SessionTest, TheComputerTypesAfterItsThinkingUnlessThePersonsEscOrF1ComesFirst) {
  struct Case {
    const char* what;
    std::optional<KeyPress> typed;  // by the person while the computer thinks
    bool computersKey;              // the computer's key is taken
  };
  const Case cases[] = {
      {"nothing typed", std::nullopt, true},
      {"Esc", kEsc, false},
      {"F1", kF1, false},
      {"another key is ignored", KeyPress{'x', 0}, true},
  };
  for (const Case& c : cases) {
    Start(KeyFeeder({}, Computer(LevelsOf(3, 3), 1)));
    const MachineView machine = Machine();
    session_->MachineStarted(machine);
    std::vector<std::function<void()>> events;
    if (c.typed) events.push_back([&] { session_->PersonPressed(*c.typed); });
    clock_.now = 0;
    const auto taken = Answer(machine, Wait(KeyWait::AnotherRound, 2), events);
    ASSERT_EQ(taken.size(), 1U) << c.what;
    if (c.computersKey) {
      EXPECT_NE(taken[0], c.typed.value_or(KeyPress{})) << c.what;
      EXPECT_GT(clock_.now, 0) << c.what << ": typed without a person's pause";
    } else {
      EXPECT_EQ(taken[0], *c.typed) << c.what;
    }
  }
}

TEST_F(SessionTest, AScriptedKeyIsNamedBeforeItActsAndTheStatusSaysWhoseTurnItIs) {
  Start(KeyFeeder({kEnter}, Computer(LevelsOf(0, 2), 1)));
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  EXPECT_EQ(Answer(machine, Wait(KeyWait::Aiming, 1), {}), std::vector<KeyPress>{kEnter});
  const std::vector<std::string> statuses = {
      "your turn - you play the left gun",
      "your turn - you play the left gun - key: enter",
      "your turn - you play the left gun",
  };
  EXPECT_EQ(effects_.statuses, statuses);
  Answer(machine, Wait(KeyWait::Aiming, 2), {});
  EXPECT_EQ(effects_.statuses.back(), "the computer's turn - you play the left gun");
}

TEST_F(SessionTest, TheMenuStopsTheClockTakesTheKeysAndItsOpponentAnswersTheWaitAnew) {
  Start();
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  const auto key = [&](KeyAction::Kind kind, std::optional<MenuKey> menuKey, KeyPress press = {}) {
    return [=, this] { session_->KeyDown({kind, press}, menuKey); };
  };
  const auto taken =
      Answer(machine, Wait(KeyWait::Aiming, 1),
             {key(KeyAction::Kind::Menu, {}),
              [&] {
                EXPECT_TRUE(effects_.frozen && effects_.panel);
                // A game key while the menu is open goes to the menu alone.
                session_->PersonPressed(kRight);
              },
              // Opponent: one step on, the computer on the left; then the menu closes.
              key(KeyAction::Kind::Key, MenuKey::kDown, {0, kScanDown}),
              key(KeyAction::Kind::Key, MenuKey::kRight, kRight), key(KeyAction::Kind::Menu, {}),
              [&] { EXPECT_FALSE(effects_.frozen || effects_.panel); }});
  // The computer answered the left gun's wait itself.
  ASSERT_EQ(taken.size(), 1U);
  EXPECT_NE(taken[0], kRight);
  // Its first opening is kept too, so that the window stops naming F12.
  EXPECT_EQ(effects_.kept, (std::vector<Setting>{Setting::kMenuOpened, Setting::kComputer}));
  EXPECT_EQ(effects_.settings.computer, "left");
  EXPECT_TRUE(effects_.settings.menuOpened);

  // Quit, the last item, asked and confirmed, ends the run as the host does.
  session_->KeyDown({KeyAction::Kind::Menu, {}}, {});
  session_->KeyDown({KeyAction::Kind::Key, {}}, MenuKey::kUp);
  session_->KeyDown({KeyAction::Kind::Key, kEnter}, MenuKey::kChoose);
  session_->KeyDown({KeyAction::Kind::Key, {}}, MenuKey::kLeft);
  session_->KeyDown({KeyAction::Kind::Key, kEnter}, MenuKey::kChoose);
  EXPECT_TRUE(effects_.quit);
  EXPECT_FALSE(effects_.frozen);
}

TEST_F(SessionTest, TheHostIsToldWhatThePersonsKeysDoAtEachWait) {
  // A scripted key, then the computer's wait, then the person's.
  Start(KeyFeeder({kEnter}, Computer(LevelsOf(0, 2), 1)));
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  Answer(machine, Wait(KeyWait::Aiming, 1), {});
  Answer(machine, Wait(KeyWait::Aiming, 2), {});
  Answer(machine, Wait(KeyWait::Aiming, 1), {[&] { session_->PersonPressed(kEnter); }});
  EXPECT_EQ(effects_.told, (std::vector<PersonsKeys>{PersonsKeys::kNone, PersonsKeys::kEscAndF1,
                                                     PersonsKeys::kAll}));
  session_.reset();

  // At the other machine's wait nothing; at its own, all.
  QuietPartner host(Seat::Host);
  effects_.told.clear();
  Start(KeyFeeder({}, std::nullopt, &host));
  session_->MachineStarted(machine);
  host.keys = {kEnter};
  Answer(machine, Wait(KeyWait::Aiming, 2), {});
  Answer(machine, Wait(KeyWait::Aiming, 1), {[&] { session_->PersonPressed(kEnter); }});
  EXPECT_EQ(effects_.told, (std::vector<PersonsKeys>{PersonsKeys::kNone, PersonsKeys::kAll}));
  session_.reset();  // before its partner goes
}

TEST_F(SessionTest, ATapOnTheMenusPanelChoosesItsRow) {
  Start();
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  const auto row = [&](const std::string& text) {
    const TextPanel& panel = effects_.lastPanel;
    for (int r = 0; r < panel.rows; ++r) {
      std::string line;
      for (int c = 0; c < panel.columns; ++c) {
        line += static_cast<char>(
            panel.cells[static_cast<std::size_t>(r * panel.columns + c)].character);
      }
      if (line.find(text) != std::string::npos) return r;
    }
    return -1;
  };
  session_->ToggleMenu();
  session_->MenuTap(row("Sound"));
  EXPECT_EQ(effects_.sound, 0);
  ASSERT_FALSE(effects_.kept.empty());
  EXPECT_EQ(effects_.kept.back(), Setting::kSound);
  session_->MenuTap(row("Resume"));
  EXPECT_FALSE(effects_.frozen || effects_.panel);
  // With the menu closed a tap does nothing.
  session_->MenuTap(row("Quit"));
  EXPECT_FALSE(effects_.quit || effects_.panel);
}

TEST_F(SessionTest, TwoPadsOwnAGunEachTheShouldersStepTheSpeedAndShellsRumble) {
  Start();
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  std::vector<PadEvent> plugged;
  pads_.Look(1, "one", 0, 0, 0, 0, plugged);
  pads_.Look(2, "two", 0, 0, 0, 0, plugged);
  Pads(plugged);
  EXPECT_EQ(effects_.notes.size(), 2U);

  // The speed question is everyone's; the shoulders step where A starts, and A types it.
  const auto speed = Answer(machine, Wait(KeyWait::SpeedQuestion), {[&] {
                              Press(2, PadControl::kRightShoulder);
                              Press(2, PadControl::kA);
                            }});
  EXPECT_EQ(speed, (std::vector<KeyPress>{KeyPress{'6', 0}}));
  EXPECT_EQ(effects_.notes.back(), SpeedNote(6));
  EXPECT_EQ(effects_.kept, std::vector<Setting>{Setting::kSpeed});
  // The left gun's: the second pad does nothing, the first aims.
  const auto aimed = Answer(machine, Wait(KeyWait::Aiming, 1), {[&] {
                              Press(2, PadControl::kRight);
                              Press(1, PadControl::kLeft);
                            }});
  EXPECT_EQ(aimed, (std::vector<KeyPress>{KeyPress{0, kScanLeft}}));

  session_->ShellLanded(Impact::Miss);
  session_->ShellLanded(Impact::Hit);
  EXPECT_EQ(effects_.rumbles, std::vector<RumbleStrength>{*RumbleFor(Impact::Hit)});
}

}  // namespace
}  // namespace moonbarr

namespace moonbarr {
namespace {

TEST_F(SessionTest, APlayerWhoCameBackTakesTheLogsKeysWithoutPausingToNameItsOwn) {
  // At the host's own wait as at the guest's, the log's key answers while it catches up;
  // the script's key for that wait goes to the partner, which drops it, at once.
  for (const Seat seat : {Seat::Host, Seat::Guest}) {
    QuietPartner partner(seat);
    partner.catchingUp = true;
    partner.keys = {kEnter};
    Start(KeyFeeder({kRight}, std::nullopt, &partner));
    const MachineView machine = Machine();
    session_->MachineStarted(machine);
    clock_.now = 0;
    const int gun = seat == Seat::Host ? 1 : 2;
    EXPECT_EQ(Answer(machine, Wait(KeyWait::Aiming, gun), {}), std::vector<KeyPress>{kEnter});
    EXPECT_EQ(clock_.now, 0) << "the catch-up paused";
    EXPECT_EQ(partner.pressed, std::vector<KeyPress>{kRight});
    session_.reset();  // before its partner goes
  }
}

TEST_F(SessionTest, WhileTheOtherPlayerIsAwayAPanelSaysSoOverAClockThatStandsStill) {
  QuietPartner partner(Seat::Host);
  Start(KeyFeeder({}, std::nullopt, &partner));
  // The menu open when the guest drops closes: the panel says why the game stands.
  session_->ToggleMenu();
  ASSERT_TRUE(session_->menuOpen());
  partner.away = Seat::Guest;
  session_->LookAtPartner();
  EXPECT_FALSE(session_->menuOpen());
  EXPECT_TRUE(effects_.frozen);
  EXPECT_TRUE(effects_.panel);
  EXPECT_NE(effects_.panelText.find("Waiting for the other player to come back"),
            std::string::npos);
  // Nor does it open while the guest is away.
  session_->ToggleMenu();
  EXPECT_FALSE(session_->menuOpen());
  partner.away.reset();
  session_->LookAtPartner();
  EXPECT_FALSE(effects_.panel);
  EXPECT_FALSE(effects_.frozen);
  // At the host's own wait, its key does nothing while the guest is away.
  const MachineView machine = Machine();
  session_->MachineStarted(machine);
  const auto away = [&](bool is) {
    partner.away = is ? std::optional(Seat::Guest) : std::nullopt;
    session_->LookAtPartner();
  };
  const auto taken = Answer(machine, Wait(KeyWait::Aiming, 1),
                            {[&] {
                               away(true);
                               session_->PersonPressed(kRight);
                             },
                             [&] {
                               away(false);
                               session_->PersonPressed(kEnter);
                             }});
  EXPECT_EQ(taken, std::vector<KeyPress>{kEnter});
  session_.reset();  // before its partner goes
}

}  // namespace
}  // namespace moonbarr
