/*
 * Runs a game between the machine, which waits for keys, and the host, which brings keys,
 * gamepads, taps and window changes. WaitForKey takes each wait through AnswerKeyWait, where a
 * script, a computer opponent, the other machine or the person supplies the key. The host's side
 * enters through methods such as KeyDown and PadEvents, and ends a rest of the waiting side with
 * the clock's Wake. mutex_ guards what both sides share, such as the keyboard, the wait and the
 * settings. Effects are called mostly after it is let go, and settings() takes it itself, so it
 * must not be held there.
 */
#include "hosting/play_session.h"

#include <limits>

#include "hosting/command_line.h"
#include "hosting/message_panel.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "machine/program_exit.h"

namespace moonbarr {

namespace {

// A scripted key is named in the status for this long before it acts.
constexpr std::int64_t kKeyNameShownNs = 300'000'000;
// A deadline that is never reached, so that only the condition ends the rest.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

}  // namespace

PlaySession::PlaySession(HostEffects& effects, SessionClock& clock, PadBoard& pads,
                         Settings settings, std::uint32_t seed, KeyFeeder feeder)
    : effects_(effects),
      clock_(clock),
      seed_(seed),
      settings_(std::move(settings)),
      feeder_(std::move(feeder)),
      pads_(pads) {
  realKeys_ = feeder_.Done();
  padCount_ = pads_.count();
  // The partner can now end a rest when something arrives. The callback holds this session, so the
  // destructor has to take it back.
  if (Partner* partner = feeder_.partner()) partner->SetWake([this] { clock_.Wake(); });
}

PlaySession::~PlaySession() {
  if (Partner* partner = feeder_.partner()) partner->SetWake({});
}

void PlaySession::MachineStarted(const MachineView& machine) {
  std::lock_guard lock(mutex_);
  keyboard_ = &machine.keyboard();
}

// From here on keys are dropped, because the keyboard belongs to the machine and must not be
// reached through the old pointer.
void PlaySession::MachineStopped() {
  std::lock_guard lock(mutex_);
  keyboard_ = nullptr;
}

bool PlaySession::PartnerFailed() const {
  const Partner* partner = feeder_.partner();
  return partner && partner->Failed();
}

void PlaySession::CheckPartner() const {
  if (const Partner* partner = feeder_.partner()) partner->Check();
}

bool PlaySession::CatchingUp() const {
  const Partner* partner = feeder_.partner();
  return partner && partner->CatchingUp();
}

template <class Done>
void PlaySession::RestUntil(std::int64_t deadline, Done done) {
  // A rest may end early through Wake, so the condition and the time are tested anew each round.
  // The partner is checked in every round, and once more at the end even if there was no rest.
  while (!done() && clock_.Now() < deadline) {
    CheckPartner();
    clock_.Rest(deadline);
  }
  CheckPartner();
}

void PlaySession::Push(const KeyPress& key) {
  std::lock_guard lock(mutex_);
  if (keyboard_) keyboard_->Push(key);
}

bool PlaySession::KeyboardEmpty() const {
  // Without a machine the keyboard counts as empty.
  std::lock_guard lock(mutex_);
  return !keyboard_ || keyboard_->Empty();
}

void PlaySession::WaitForKey(const KeyWaitInfo& wait, std::int64_t began) {
  {
    std::lock_guard lock(mutex_);
    wait_ = wait;
  }
  if (Partner* partner = feeder_.partner()) {
    partner->KeyWaitBegins(wait);
    std::lock_guard lock(mutex_);
    turn_ = TurnTitle(partner->seat(), wait);
  }
  // A wait answered anew (an opponent chosen meanwhile) begins again.
  for (std::int64_t from = began; !AnswerKeyWait(wait, from); from = clock_.Now()) {
  }
}

// Returns true once the wait has its key, and false when a new opponent came first and the same
// wait must be asked again.
bool PlaySession::AnswerKeyWait(const KeyWaitInfo& wait, std::int64_t began) {
  std::optional<KeyFeeder::Key> key;
  bool keyFromOtherMachine = false;
  PersonsKeys persons = PersonsKeys::kAll;
  {
    std::lock_guard lock(mutex_);
    // Taken before the feeder is asked anything, because its answers depend on who the opponent
    // is.
    TakeOpponent();
    computerAnswers_ = feeder_.ComputerAnswers(wait);
    personAnswers_ = feeder_.PersonAnswers(wait);
    keyFromOtherMachine = feeder_.KeyComesOver(wait);
    // Set only while the person may answer. PersonPressed then sends the keys to the partner
    // instead of to the keyboard.
    keysGoOver_ = keyFromOtherMachine && personAnswers_;
    if (!feeder_.partner()) turn_ = feeder_.ComputerTurnTitle(wait);
    key = feeder_.Next(wait);
    if (!realKeys_ || !personAnswers_) {
      persons = PersonsKeys::kNone;
    } else if (computerAnswers_) {
      persons = PersonsKeys::kEscAndF1;
    }
  }
  UpdateStatus();
  effects_.ShowKeyWait(wait, persons);
  if (key && key->fromComputer) {
    // Typed when a person would have, unless the person's Esc or F1 comes first.
    if (clock_.paced()) RestUntil(began + key->thinkNs, [this] { return !KeyboardEmpty(); });
    // Looked at again after the rest: if the person's key is already there, the computer's is left
    // out. An opponent chosen during the rest waits for the next key wait.
    if (KeyboardEmpty()) Push(key->key);
    return true;
  }
  if (key) {
    {
      std::lock_guard lock(mutex_);
      shownKey_ = KeyName(key->key);
    }
    UpdateStatus();
    // A key of the script for a wait the game's log answers is dropped at once.
    if (clock_.paced() && !CatchingUp()) {
      RestUntil(clock_.Now() + kKeyNameShownNs, [] { return false; });
    }
    {
      std::lock_guard lock(mutex_);
      shownKey_.clear();
      // After the script's last key the person's own keys begin to count.
      realKeys_ = feeder_.Done();
    }
    UpdateStatus();
    if (!keyFromOtherMachine) {
      Push(key->key);
      return true;
    }
    // Here the scripted key is only sent off. The wait itself is still answered below, by the key
    // that comes over.
    feeder_.partner()->Press(key->key);
  }
  if (keyFromOtherMachine) {
    // The key comes from the other machine; the person's own keys go over meanwhile.
    if (!key && PersonAnswersNow()) clock_.PersonAwaited();
    Partner& partner = *feeder_.partner();
    std::optional<KeyPress> over;
    RestUntil(kForever, [&] { return (over = partner.Take()).has_value(); });
    {
      std::lock_guard lock(mutex_);
      // Switched off before the key is pushed, so that later presses are no longer sent to the
      // partner for a wait that has its answer.
      keysGoOver_ = false;
    }
    Push(*over);
    return true;
  }
  // The person's key; an opponent chosen meanwhile answers the wait anew.
  clock_.PersonAwaited();
  const auto answered = [this] {
    std::lock_guard lock(mutex_);
    return (keyboard_ && !keyboard_->Empty()) || newOpponent_.has_value();
  };
  RestUntil(kForever, answered);
  // If a key and a new opponent arrive together, the key answers this wait and the opponent is
  // taken at the next.
  return !KeyboardEmpty();
}

bool PlaySession::PersonAnswersNow() const {
  std::lock_guard lock(mutex_);
  return personAnswers_;
}

// Must be called with mutex_ held. When the choice gives no levels, the feeder gets an empty
// computer, which removes the one before.
void PlaySession::TakeOpponent() {
  if (!newOpponent_) return;
  std::optional<Computer> computer;
  if (const auto levels = ComputerLevelsFor(newOpponent_->first, newOpponent_->second)) {
    computer.emplace(*levels, seed_);
  }
  feeder_.SetComputer(std::move(computer));
  newOpponent_.reset();
}

void PlaySession::ShellLanded(Impact impact) {
  const auto rumble = RumbleFor(impact);
  if (!rumble || padCount_ == 0) return;
  if (settings().rumble) effects_.Rumble(*rumble);
}

void PlaySession::PersonPressed(const KeyPress& key) {
  // Under the menu, and while the other player is away, the game stands.
  if (menu_ || awayShown_) return;
  // Kept until the lock is let go, because Keep reads the settings under the same lock.
  bool speedChosen = false;
  {
    std::lock_guard lock(mutex_);
    // Dropped, not stored for later: keys pressed without a machine, while the script still runs,
    // or when the person has no say in the wait.
    if (!keyboard_ || !realKeys_ || !personAnswers_) return;
    if (computerAnswers_ && !ActsInComputersTurn(key)) return;
    // A speed typed at the question becomes the setting: 7 typed while it is 5 stores 7. Typing 5
    // again stores nothing.
    if (const int speed = ChosenSpeed(wait_.kind, key); speed && speed != settings_.speed) {
      settings_.speed = speed;
      speedChosen = true;
    }
    if (keysGoOver_) {
      feeder_.partner()->Press(key);
    } else {
      keyboard_->Push(key);
    }
  }
  clock_.Wake();
  if (speedChosen) Keep(Setting::kSpeed);
}

void PlaySession::KeyDown(const KeyAction& action, std::optional<MenuKey> menuKey) {
  // The open menu swallows every key but these two, so nothing typed there reaches the game.
  if (menu_ && action.kind != KeyAction::Kind::ToggleFullscreen &&
      action.kind != KeyAction::Kind::Screenshot) {
    if (action.kind == KeyAction::Kind::Menu) {
      CloseMenu();
    } else if (menuKey) {
      MenuPress(*menuKey);
    }
    return;
  }
  switch (action.kind) {
    case KeyAction::Kind::Key:
      PersonPressed(action.key);
      break;
    case KeyAction::Kind::ToggleFullscreen:
      ToggleFullscreen();
      break;
    case KeyAction::Kind::Screenshot:
      Screenshot();
      break;
    case KeyAction::Kind::Menu:
      OpenMenu();
      break;
    case KeyAction::Kind::Text:
    case KeyAction::Kind::None:
      break;
  }
}

void PlaySession::PadEvents(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    if (event.kind == PadEvent::Kind::kPress) {
      PadPress(event.slot, event.control);
    } else {
      effects_.ShowNote(PadNote(event));
    }
  }
  // The status names the gamepad's buttons only while there is a pad, so it is made anew after the
  // count changes.
  padCount_ = pads_.count();
  UpdateStatus();
}

void PlaySession::PadPress(int slot, PadControl control) {
  // Any pad may work the menu, whoever's turn it is.
  if (menu_) {
    if (const auto key = PadMenuKey(control)) MenuPress(*key);
    return;
  }
  KeyWaitInfo wait;
  int speed = 0;
  {
    std::lock_guard lock(mutex_);
    wait = wait_;
    speed = settings_.speed;
  }
  if (!PadCounts(slot, pads_.count() >= 2, wait.kind, wait.player)) return;
  const PadAction action = MapPadControl(control, wait.kind, speed);
  switch (action.kind) {
    case PadAction::Kind::kNone:
      break;
    case PadAction::Kind::kKey:
      PersonPressed(action.key);
      break;
    case PadAction::Kind::kMenu:
      OpenMenu();
      break;
    case PadAction::Kind::kSlower:
    case PadAction::Kind::kFaster: {
      std::lock_guard lock(mutex_);
      // The local copy carries the new speed out of the lock, for the note.
      settings_.speed = speed = SteppedSpeed(settings_.speed, action.kind);
    }
      Keep(Setting::kSpeed);
      effects_.ShowNote(SpeedNote(speed));
      UpdateStatus();
      break;
  }
}

void PlaySession::ToggleMenu() {
  if (menu_) {
    CloseMenu();
  } else {
    OpenMenu();
  }
}

void PlaySession::LookAtPartner() {
  const Partner* partner = feeder_.partner();
  const std::optional<Seat> away = partner ? partner->Away() : std::nullopt;
  // Acts only on a change. A first absence freezes the clock, a change of who is away only
  // replaces the panel, and a return thaws the clock.
  if (away == awayShown_) return;
  if (!awayShown_) {
    // The menu goes first, because closing it hides the panel and thaws the clock, which would
    // undo what follows.
    CloseMenu();
    effects_.FreezeClock();
  }
  awayShown_ = away;
  if (!away) {
    effects_.HidePanel();
    effects_.ThawClock();
    return;
  }
  const std::string who = partner->seat() != Seat::Spectator ? "the other player"
                          : *away == Seat::Host              ? "the host"
                                                             : "the guest";
  effects_.ShowPanel(MessagePanel("Waiting for " + who + " to come back",
                                  "The relay keeps the seat a while; the game goes on where "
                                  "it stopped.",
                                  ""));
}

void PlaySession::OpenMenu() {
  if (menu_ || awayShown_) return;
  effects_.FreezeClock();
  // A direction still held from aiming must not go on repeating in the menu. CloseMenu does the
  // same for the way back.
  pads_.Release();
  // Left empty when the opponent may be changed. In a network game that reason comes before the
  // one about the script.
  std::string fixed;
  bool first = false;  // the menu's first opening is kept: the window need not name F12 again
  {
    std::lock_guard lock(mutex_);
    first = !settings_.menuOpened;
    settings_.menuOpened = true;
    if (feeder_.partner()) {
      fixed = "Not in a network game.";
    } else if (!realKeys_) {
      fixed = "Not while the keys are replayed.";
    }
  }
  // Made after menuOpened is set, so that the menu's settings already have it.
  menu_.emplace(settings(), fixed);
  if (first) Keep(Setting::kMenuOpened);
  effects_.ShowPanel(menu_->Panel());
}

void PlaySession::CloseMenu() {
  if (!menu_) return;
  menu_.reset();
  pads_.Release();
  effects_.HidePanel();
  effects_.ThawClock();
  clock_.Wake();
}

void PlaySession::MenuTap(int row) {
  if (menu_) Do(menu_->Tap(row));
}

// The menu must be open: the callers test that first.
void PlaySession::MenuPress(MenuKey key) {
  Do(menu_->Press(key));
}

void PlaySession::Do(const MenuCommand& command) {
  switch (command.kind) {
    case MenuCommand::Kind::kNone:
      break;
    case MenuCommand::Kind::kClose:
      CloseMenu();
      return;
    case MenuCommand::Kind::kChanged: {
      {
        std::lock_guard lock(mutex_);
        // This overwrites all the settings, not just the changed one. It loses nothing because
        // Keep brings the open menu up to date after changes made elsewhere, such as the window's
        // size.
        settings_ = menu_->settings();
      }
      Apply(command.setting);
      break;
    }
    case MenuCommand::Kind::kScreenshot:
      Screenshot();
      break;
    case MenuCommand::Kind::kQuit:
      CloseMenu();
      effects_.Quit();
      return;
  }
  // Drawn after every other command, even an empty one, since the key may have moved the
  // selection, turned the page or cleared a note.
  if (menu_) effects_.ShowPanel(menu_->Panel());
}

void PlaySession::Apply(Setting which) {
  const Settings now = settings();
  switch (EntryOf(which).effect) {
    case SettingEffect::kSound:
      if (const std::string error = effects_.SetSound(now.sound, now.volume); !error.empty()) {
        // Said once; the menu says it each time the sound is asked for.
        if (error != soundError_) effects_.Say("moonbarr: no sound: " + error);
        soundError_ = error;
        if (menu_) menu_->SetNote("No sound: " + error);
      }
      break;
    case SettingEffect::kFullscreen: {
      // The result is stored, not the wish: if the window did not change, the setting goes back,
      // and Keep shows that in the menu.
      const bool on = effects_.SetFullscreen(now.fullscreen);
      std::lock_guard lock(mutex_);
      settings_.fullscreen = on;
      break;
    }
    case SettingEffect::kIntegerScale:
      effects_.SetIntegerScale(now.integerScale);
      break;
    case SettingEffect::kOpponent: {
      std::lock_guard lock(mutex_);
      // Only left here for the waiting side, which takes it in AnswerKeyWait. The wake that
      // follows makes a wait for the person notice it.
      newOpponent_.emplace(now.computer, now.level);
    }
      clock_.Wake();
      break;
    case SettingEffect::kNone:
      break;
  }
  Keep(which);
}

void PlaySession::Keep(Setting which) {
  const Settings now = settings();
  // The open menu is updated before the setting is handed on, so its next panel shows the value as
  // it now stands.
  if (menu_) menu_->Update(now);
  effects_.KeepSetting(which, now);
}

void PlaySession::ToggleSound() {
  {
    std::lock_guard lock(mutex_);
    settings_.sound = !settings_.sound;
  }
  Apply(Setting::kSound);
  if (menu_) effects_.ShowPanel(menu_->Panel());
}

void PlaySession::ToggleFullscreen() {
  FullscreenChanged(effects_.SetFullscreen(!settings().fullscreen));
}

void PlaySession::FullscreenChanged(bool on) {
  {
    std::lock_guard lock(mutex_);
    // A report of the state already stored ends here, so one change is not kept twice.
    if (settings_.fullscreen == on) return;
    settings_.fullscreen = on;
  }
  Keep(Setting::kFullscreen);
  if (menu_) effects_.ShowPanel(menu_->Panel());
}

void PlaySession::WindowSized(const WindowSize& size) {
  {
    std::lock_guard lock(mutex_);
    settings_.windowSize = size;
  }
  Keep(Setting::kWindowSize);
}

void PlaySession::Screenshot() {
  constexpr std::string_view kPrefix = "moonbarr: ";
  const std::string line = effects_.SaveScreenshot(ScreenshotFolder(settings().screenshots));
  if (line.empty()) return;
  effects_.Say(line);
  if (menu_) {
    // The prefix is of use outside the menu only: "moonbarr: saved" would stand there as "saved".
    menu_->SetNote(line.starts_with(kPrefix) ? line.substr(kPrefix.size()) : line);
    effects_.ShowPanel(menu_->Panel());
  }
}

Settings PlaySession::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

std::string PlaySession::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void PlaySession::UpdateStatus() {
  std::string status;
  {
    std::lock_guard lock(mutex_);
    // The parts are joined by dashes in a fixed order: the turn, the scripted key, the gamepad's
    // hint. An empty part leaves no dash behind.
    status = turn_;
    const auto add = [&status](const std::string& part) {
      if (!part.empty()) status += (status.empty() ? "" : " - ") + part;
    };
    if (!shownKey_.empty()) add("key: " + shownKey_);
    if (wait_.kind == KeyWait::SpeedQuestion && padCount_ > 0 && personAnswers_ && realKeys_) {
      add("gamepad: A for speed " + std::to_string(settings_.speed) + ", the shoulders change it");
    }
    // An unchanged status is not shown again, so this may be called freely after anything that
    // might affect it.
    if (status == status_) return;
    status_ = status;
  }
  effects_.ShowStatus(status);
}

}  // namespace moonbarr
