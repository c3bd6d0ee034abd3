/*
 * Reads the command line through one table of options, which the parse and the help text share;
 * the options of the settings are woven into it. ParseCommandLine first stores the arguments one
 * by one through the table, then works out --join and --watch and checks which choices go
 * together, so a wrong single value is reported before a clash. Endpoints and relay addresses have
 * a parser and a formatter each. The parsers return nothing on wrong input and give the reason as
 * text, where an empty reason means success.
 */
#include "hosting/command_line.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "machine/utf8.h"
#include "machine/whole_number.h"
#include "protocol/lines.h"

namespace moonbarr {

namespace {

// The field is a template argument, so each switch gets a plain function that fits the table's
// function pointer.
template <bool CommandLine::*field>
std::string Switch(CommandLine& line, const std::string&) {
  line.*field = true;
  return "";
}

template <std::string CommandLine::*field>
std::string Name(CommandLine& line, const std::string& value) {
  // An empty string in such a field means that the option was not given, as the test of
  // line.replay shows, so an empty value cannot be stored.
  if (value.empty()) return "the value is empty";
  line.*field = value;
  return "";
}

// The type of the bounds is the type of the number read: std::uint32_t{0} makes the seed unsigned,
// while 1 and 16 make the scale an int.
template <auto field, auto low, auto high>
std::string Whole(CommandLine& line, const std::string& value) {
  const auto number = WholeNumber(value, low, high);
  if (!number) {
    return "give a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  }
  line.*field = *number;
  return "";
}

std::string Clock(CommandLine& line, const std::string& value) {
  // On failure the optional stays empty, and that picks the message.
  line.clock = ParseCivilTime(value);
  return line.clock ? "" : "give a date and time as YYYY-MM-DDTHH:MM:SS (1980..2099)";
}

// Blanks and an empty script alike type no keys.
std::string Keys(CommandLine& line, const std::string& value) {
  // The field is an optional, so an empty script still counts as given and clashes with --replay.
  line.keys = value;
  return "";
}

std::string HostAt(CommandLine& line, const std::string& value) {
  std::string why;
  // ParseEndpoint clears why on success, so returning it is right in both cases. An empty value,
  // as a bare --host gives, is accepted and yields a default Endpoint.
  line.host = ParseEndpoint(value, true, why);
  return why;
}

// Read once the command line is whole: with --code it is the host's address, else a code.
std::string JoinAt(CommandLine& line, const std::string& value) {
  line.joinText = value;
  return "";
}

// The code is read in either case. A character that cannot be in a code is named: most
// likely an O or an I typed for a 0 or a 1, which codes leave out as they look alike.
std::string Code(CommandLine& line, const std::string& value) {
  std::string code;
  for (std::size_t at = 0; at < value.size();) {
    // NextCharacter moves at forward; start keeps the place, so that the message can quote a
    // character of several bytes whole.
    const std::size_t start = at;
    const auto ch = NextCharacter(value, at);
    const char32_t upper = ch && *ch >= 'a' && *ch <= 'z' ? *ch - 'a' + 'A' : ch.value_or(0);
    // A character that could not be decoded arrives as 0. The test against 0x7F has to come before
    // the cast to char, which would cut U+0141 down to 0x41, a plain A.
    if (upper == 0 || upper > 0x7F ||
        kCodeAlphabet.find(static_cast<char>(upper)) == std::string_view::npos) {
      return Quoted(value.substr(start, at - start)) +
             " cannot be in a code: the host shows letters and digits but I, O, 0 and 1";
    }
    code += static_cast<char>(upper);
  }
  // The code is all ASCII by now, so its size in bytes is its number of characters.
  if (code.size() != kCodeLength) {
    return "give the " + std::to_string(kCodeLength) + " characters the host shows";
  }
  line.code = code;
  return "";
}

std::string WatchCode(CommandLine& line, const std::string& value) {
  line.watchText = value;
  return "";
}

// The argument after --host is its value when it reads as one: a port, an address in
// brackets, or an address with a colon. "--host S5" leaves S5 to the command tail.
bool LooksLikeEndpoint(std::string_view arg) {
  // The test for emptiness comes first, as arg[0] is read after it. The test for dashes keeps an
  // option whose own value holds a colon from being taken as an address.
  return !arg.empty() && ((arg[0] >= '0' && arg[0] <= '9') || arg[0] == '[' ||
                          (arg.find(':') != std::string_view::npos && !arg.starts_with("--")));
}

// What a name or numeric address of a network may hold: it goes to the resolver only.
bool IsAddress(std::string_view address) {
  // An empty address passes, so a caller that needs one must test for it. The percent sign is
  // there for the zone of an IPv6 address, as in fe80::1%eth0.
  return std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':' || c == '%';
  });
}

// The help is a string literal and cannot follow the constant by itself, so a new port stops the
// build here until the text is changed too.
static_assert(kDefaultPort == 21994, "the help of --host names the default port");

constexpr Option kOptions[] = {
    {"--help", "", "show the options and exit", Switch<&CommandLine::help>},
    {"--version", "", "show the version and exit", Switch<&CommandLine::version>},
    {"--seed", "N", "seed the random numbers with N (0..4294967295)",
     Whole<&CommandLine::seed, std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max()>},
    {"--clock", "YYYY-MM-DDTHH:MM:SS", "set the date and time the game shows", Clock},
    {"--scale", "N", "open the window at N times 640 x 480 (1..16)",
     Whole<&CommandLine::scale, 1, 16>},
    {"--record", "FILE", "record the series into a replay file", Name<&CommandLine::record>},
    {"--replay", "FILE", "play a recorded series again", Name<&CommandLine::replay>},
    {"--headless", "", "run without window or sound, on a virtual clock",
     Switch<&CommandLine::headless>},
    {"--keys", "SCRIPT",
     "type these keys, one at each key wait (enter space esc up down left right f1..f10 tab "
     "backspace home end pgup pgdn ins del alt+X, any single character, code:N, scan:N; "
     "KEY*N repeats)",
     Keys},
    {"--snapshots", "DIR", "save the screen as DIR/0001.png... at each key wait",
     Name<&CommandLine::snapshots>},
    {"--screenshot", "FILE", "save the last screen as a PNG file", Name<&CommandLine::screenshot>},
    {"--host", "[ADDRESS:][PORT]",
     "play a friend over the network: wait for one on PORT (by default 21994; 0 takes any "
     "free port), on every address unless ADDRESS is given; shows the code to join with",
     HostAt, LooksLikeEndpoint},
    {"--join", "HOST[:PORT] | CODE",
     "join the network game of a friend who runs --host: at HOST with --code, or through the "
     "relay by its CODE",
     JoinAt},
    {"--watch", "CODE", "watch the network game of the code through the relay, playing no gun",
     WatchCode},
    {"--code", "CODE",
     "the code the host shows, to --join its game (lower case is taken as upper case); with "
     "--host and --relay, the code of the game whose host's seat to take again after a drop",
     Code},
};

// The command line's own options with the settings' options among them, each after the
// option its entry names (at the end when it names none that is there).
std::vector<Option> AllOptions() {
  std::vector<Option> options;
  std::vector<const SettingEntry*> placed;
  // Calls itself, which is why it is a std::function: when A goes after --scale and B after A, the
  // order becomes --scale, A, B.
  const std::function<void(std::string_view)> settingsAfter = [&](std::string_view name) {
    for (const SettingEntry& entry : SettingEntries()) {
      if (entry.option.name.empty() || entry.option.after != name) continue;
      // The option keeps a pointer to the setting's entry, so the entries must stay where they are
      // as long as the options are used.
      options.push_back({.name = entry.option.name,
                         .value = entry.option.value,
                         .help = entry.option.help,
                         .setting = &entry});
      placed.push_back(&entry);
      settingsAfter(entry.option.name);
    }
  };
  for (const Option& option : kOptions) {
    options.push_back(option);
    settingsAfter(option.name);
  }
  // Picks up the entries whose named option did not turn up; placed keeps the others from being
  // listed twice.
  for (const SettingEntry& entry : SettingEntries()) {
    if (entry.option.name.empty() ||
        std::find(placed.begin(), placed.end(), &entry) != placed.end()) {
      continue;
    }
    options.push_back({.name = entry.option.name,
                       .value = entry.option.value,
                       .help = entry.option.help,
                       .setting = &entry});
  }
  return options;
}

// Names must match in full; a shortened option is not found. The pointer leads into the static
// list of Options(), so it stays good after the return.
const Option* Find(std::string_view name) {
  const auto options = Options();
  const auto found = std::find_if(options.begin(), options.end(),
                                  [&](const Option& option) { return option.name == name; });
  return found == options.end() ? nullptr : &*found;
}

// The words of text in lines of at most width columns, each line indented by indent
// columns (those of the first are already written).
std::string Wrap(std::string_view text, std::size_t width, std::size_t indent) {
  std::string wrapped;
  std::size_t column = indent;
  bool lineEmpty = true;
  std::size_t at = 0;
  while (at < text.size()) {
    // At the last word find gives npos, which min turns into the end of the text; at then lies
    // past the end and stops the loop.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // Two blanks in a row make an empty word, so they shrink to one blank.
    if (word.empty()) continue;
    // The 1 is the blank before the word. With width 80 and column 75, a word of 4 letters ends at
    // 80 and stays, and one of 5 starts a new line. The first word of a line is not tested, so a
    // word wider than the line stands alone instead of looping.
    if (!lineEmpty && column + 1 + word.size() > width) {
      wrapped += "\n" + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      wrapped += ' ';
      ++column;
    }
    wrapped += word;
    column += word.size();
    lineEmpty = false;
  }
  return wrapped + "\n";
}

}  // namespace

std::span<const Option> Options() {
  // Built at the first call and kept, so spans and pointers into it remain valid.
  static const std::vector<Option> options = AllOptions();
  return options;
}

// An entry of the table above stores through its function; a setting's option goes to the
// settings. When it takes no value, it gives the setting the text its entry holds in sets. The
// parameter hides the member of the same name, hence this->value.
std::string Option::Store(CommandLine& line, const std::string& value) const {
  if (!setting) return store(line, value);
  return line.settings.Give(setting->setting, this->value.empty() ? setting->option.sets : value);
}

std::string TailError(std::string_view tail) {
  // The loop has no step of its own, as NextCharacter moves at past what it has read.
  for (std::size_t at = 0; at < tail.size();) {
    const auto ch = NextCharacter(tail, at);
    if (!ch) return "the command tail " + Quoted(tail, kQuotedPiece) + " is not valid UTF-8";
    if (IsControlCharacter(*ch)) {
      return "the command tail " + Quoted(tail, kQuotedPiece) + " holds a control character";
    }
  }
  return "";
}

// The order of the steps matters: the arguments are stored, the tail is checked, --watch and
// --join are resolved, and only then are the choices compared, since those tests ask for
// line.join, line.joinRelayed and line.watch. Nothing is returned as soon as one step fails.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine line;
  bool optionsEnded = false;
  bool haveTail = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || !arg.starts_with("--")) {
      // An empty argument sets haveTail too, so below it counts as a speed given.
      line.tail += (haveTail ? " " : "") + arg;
      haveTail = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Stays without a value unless an equals sign is there: --keys= gives an empty script, while a
    // bare --keys takes the next argument.
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    const Option* option = Find(arg);
    if (!option) {
      error = "unknown option " + Quoted(arg);
      return std::nullopt;
    }
    // An empty value name in the table marks a switch.
    if (option->value.empty() && value) {
      error = "option " + arg + " takes no value";
      return std::nullopt;
    }
    if (!option->value.empty() && !value && option->takesNext) {
      // The value may be left out here, so the next argument is used up only when it reads as one;
      // otherwise it is handled in the next pass.
      if (i + 1 < args.size() && option->takesNext(args[i + 1])) value = args[++i];
    } else if (!option->value.empty() && !value) {
      if (i + 1 == args.size()) {
        error = "option " + arg + " needs a value";
        return std::nullopt;
      }
      // Taken as it stands, even when it begins with dashes.
      value = args[++i];
    }
    if (const std::string why = option->Store(line, value.value_or("")); !why.empty()) {
      error = arg + " " + Quoted(value.value_or("")) + ": " + why;
      return std::nullopt;
    }
  }
  if (error = TailError(line.tail); !error.empty()) return std::nullopt;
  if (error = ComputerChoiceError(line, "--"); !error.empty()) return std::nullopt;
  const bool computer = ComputerLevelsOf(line).has_value();
  if (line.joinText && line.watchText) {
    error = "--join and --watch: a program either plays a network game or watches one";
    return std::nullopt;
  }
  if (line.watchText) {
    // Must come before Code below, which writes the watched code into the same field and would
    // replace the one from --code.
    if (!line.code.empty()) {
      error = "--watch takes the code alone: --code belongs to --join HOST";
      return std::nullopt;
    }
    line.watch = true;
    if (const std::string why = Code(line, *line.watchText); !why.empty()) {
      error = "--watch " + Quoted(*line.watchText) + ": " + why;
      return std::nullopt;
    }
  } else if (line.joinText && !line.code.empty()) {
    // With a code given apart, the text of --join can only be an address.
    std::string why;
    line.join = ParseEndpoint(*line.joinText, false, why);
    if (!why.empty()) {
      error = "--join " + Quoted(*line.joinText) + ": " + why;
      return std::nullopt;
    }
  } else if (line.joinText) {
    // A code alone joins through a relay.
    line.joinRelayed = true;
    // The reason from Code is dropped: a host name given without --code fails here too, so the
    // message names both ways to join.
    if (!Code(line, *line.joinText).empty()) {
      error = "--join needs the code the host shows: give --code too, or --join CODE with --relay";
      return std::nullopt;
    }
  }
  const bool relay = line.settings.Gives(Setting::kRelay);
  // True for each way of playing or watching over the network; the checks below rely on --join and
  // --watch being resolved already.
  const bool network = line.host || line.join || line.joinRelayed || line.watch;
  if (!line.replay.empty() &&
      (line.seed || line.clock || line.keys || haveTail || computer || network)) {
    error =
        "--replay plays a recorded series: it takes no --seed, --clock, --keys, --computer, "
        "--host, --join, --watch or speed";
    return std::nullopt;
  }
  // This assignment leaves error empty when it passes. The chain below only fills it, and the last
  // test reads an empty error as success.
  if (error = NetworkChoiceError(line, haveTail, "--"); !error.empty()) return std::nullopt;
  // The first case that fits gives the message. A code from --watch or from --join through a relay
  // is in line.code as well, so these tests ask for the kind of game along with the code.
  if (line.host && !line.code.empty() && !relay) {
    error = "--host --code CODE takes the host's seat again at a relay: give --relay too";
  } else if (line.host && !line.code.empty() && (line.seed || line.clock || haveTail)) {
    error =
        "--host --code CODE plays on the series it hosted: it takes no --seed, --clock or speed";
  } else if (line.join && relay) {
    error = "--join HOST --code CODE plays directly: through --relay, --join takes the code alone";
  } else if (!network && !line.code.empty()) {
    error = "--code is the code to join with: give --join too";
  } else if (line.host && relay && *line.host != Endpoint{}) {
    error = "--host through --relay listens nowhere: give it no address or port";
  } else if (relay && !network) {
    error = "--relay is where network games meet: give --host, --join CODE or --watch CODE too";
  }
  if (!error.empty()) return std::nullopt;
  return line;
}

// Reads an address and a port, of which a host may leave out either and a joiner only the port. A
// lone word is therefore a port to a host and an address to a joiner. A part left out keeps the
// default of Endpoint.
std::optional<Endpoint> ParseEndpoint(std::string_view text, bool forHost, std::string& why) {
  // Set at the start, so that the plain returns below already carry a reason; success clears it at
  // the end.
  why = forHost ? "give [ADDRESS:][PORT], a port from 0 to 65535"
                : "give HOST[:PORT], a port from 1 to 65535";
  Endpoint endpoint;
  std::string_view address;
  std::string_view port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:5000" the bracket closes at 4, so the address is the 3 characters from 1, "::1",
    // and the rest is ":5000".
    address = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    // After the bracket only a colon or the end may come.
    if (!rest.empty() && rest[0] != ':') return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
    if (address.empty()) return std::nullopt;
  } else if (const auto colon = text.rfind(':'); colon == std::string_view::npos) {
    (forHost ? port : address) = text;
  } else if (text.find(':') == colon) {
    // There is exactly one colon here, as the search from either end found the same one. ":5000"
    // leaves the address empty, which passes for a host but not for a joiner.
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
  } else if (forHost) {
    // Several colons without brackets do not show whether the last group is a port, so a host has
    // to write the brackets.
    why = "write an IPv6 address in brackets, as [::1]:PORT";
    return std::nullopt;
  } else if (const std::string_view last = text.substr(colon + 1);
             last.size() > 4 && IsAddress(text.substr(0, colon)) &&
             std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // No group of an IPv6 address has five digits: a port after an address in no brackets.
    why = "write an IPv6 address in brackets, as [" + std::string(text.substr(0, colon)) +
          "]:" + std::string(last);
    return std::nullopt;
  } else {
    address = text;  // an IPv6 address without a port
  }
  // IsAddress lets an empty address through, so a joiner needs the second test.
  if (!IsAddress(address) || (!forHost && address.empty())) return std::nullopt;
  endpoint.address = address;
  if (!port.empty()) {
    // Port 0 is open to a host alone; nobody can join at it.
    const auto number = WholeNumber<std::uint16_t>(port, forHost ? 0 : 1, 65535);
    if (!number) return std::nullopt;
    endpoint.port = *number;
  }
  why.clear();
  return endpoint;
}

std::string FormatEndpoint(const Endpoint& endpoint) {
  // A colon marks an IPv6 address, which needs brackets to keep its groups apart from the port:
  // ::1 and 5000 give [::1]:5000.
  const bool ipv6 = endpoint.address.find(':') != std::string::npos;
  return (ipv6 ? "[" + endpoint.address + "]" : endpoint.address) + ":" +
         std::to_string(endpoint.port);
}

// Takes the text apart from the left: the scheme, then the path from the first slash on, and what
// lies between goes to ParseEndpoint as a joiner's address.
std::optional<RelayUrl> ParseRelayUrl(std::string_view text, std::string& why) {
  why = "give ws://HOST:PORT or wss://HOST[:PORT], with a path after it if the relay has one";
  RelayUrl relay;
  if (text.starts_with("wss://")) {
    relay.secure = true;
    // The standard port of wss; it stands unless the text names another.
    relay.port = 443;
    text.remove_prefix(6);
  } else if (text.starts_with("ws://")) {
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const auto slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view path = text.substr(slash);
    // Only visible ASCII passes. A number sign would begin a fragment, which is not part of what a
    // server is asked for.
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
      return c > ' ' && c < 0x7F && c != '#' && c != '\\';
    });
    if (!plain) return std::nullopt;
    relay.path = path;
    text = text.substr(0, slash);
  }
  std::string endpointWhy;
  const auto endpoint = ParseEndpoint(text, false, endpointWhy);
  if (!endpoint) {
    // The general reason of ParseEndpoint does not mention the scheme, so the one set above is
    // kept. Only its advice on brackets is passed on, known by its first word, so those messages
    // must go on beginning with "write".
    if (endpointWhy.starts_with("write")) why = endpointWhy;
    return std::nullopt;
  }
  relay.host = endpoint->address;
  // When the text names no port, the endpoint holds its own default, which must not replace the
  // 443 of wss. After a bracket the port follows "]:"; otherwise a single colon means a port,
  // while several belong to a bare IPv6 address.
  const bool portGiven = text.starts_with('[') ? text.find("]:") != std::string_view::npos
                                               : std::count(text.begin(), text.end(), ':') == 1;
  if (portGiven) relay.port = endpoint->port;
  why.clear();
  return relay;
}

std::string FormatRelayUrl(const RelayUrl& relay) {
  // The port is written out even when it is the scheme's own, and a path brings its leading slash
  // along.
  return std::string(relay.secure ? "wss://" : "ws://") + FormatEndpoint({relay.host, relay.port}) +
         relay.path;
}

std::optional<ComputerLevels> ComputerLevelsFor(std::string_view guns, int level) {
  if (guns.empty() || guns == "none") return std::nullopt;
  // A gun the computer does not play gets level 0. At level 2, "left" gives 2 and 0, "right" gives
  // 0 and 2, and "both" gives 2 and 2.
  return LevelsOf(guns != "right" ? level : 0, guns != "left" ? level : 0);
}

// Returns the first clash found, or an empty string. The prefix goes before each option name, so
// with "--" a message begins "--host and --join"; tail tells whether a speed was given.
std::string NetworkChoiceError(const CommandLine& line, bool tail, std::string_view prefix) {
  const std::string p(prefix);
  // Those who follow play or watch the host's series, so they cannot bring a seed, a clock or a
  // speed; the host itself may.
  const bool follows = line.join || line.joinRelayed || line.watch;
  if (line.host && (line.join || line.joinRelayed)) {
    return p + "host and " + p + "join: a program either hosts a network game or joins one";
  }
  if (line.host && line.watch) {
    return p + "host and " + p + "watch: a program either hosts a network game or watches one";
  }
  if ((line.host || follows) && ComputerLevelsOf(line)) {
    return p + "computer plays at one keyboard: a network game is for two people";
  }
  if (follows && (line.seed || line.clock || tail)) {
    return p + (line.watch ? "watch" : "join") + " plays the host's series: it takes no " + p +
           "seed, " + p + "clock or speed";
  }
  return "";
}

std::string ComputerChoiceError(const CommandLine& line, std::string_view prefix) {
  // Asks whether a level was given, not what it is; without a gun for the computer it would have
  // no effect.
  if (!line.settings.Gives(Setting::kLevel) || ComputerLevelsOf(line)) return "";
  return std::string(prefix) + "level sets the computer's skill: give " + std::string(prefix) +
         "computer too";
}

std::optional<ComputerLevels> ComputerLevelsOf(const CommandLine& line) {
  return ComputerLevelsFor(line.settings.values.computer, line.settings.values.level);
}

// Builds the help from the same list the parse uses, so an option added there shows up here
// without more work.
std::string UsageText() {
  constexpr std::size_t kWidth = 80;
  constexpr std::size_t kHelpColumn = 21;
  std::string tagline(kTagline);
  // Works only while the tagline begins with a small ASCII letter.
  tagline[0] = static_cast<char>(tagline[0] - 'a' + 'A');
  std::string usage = "Usage: moonbarr " + std::string(kSynopsis) + "\n" +
                      Wrap(tagline + ". " + std::string(kTailHelp), kWidth, 0) + "\nOptions:\n";
  for (const Option& option : Options()) {
    std::string named = "  " + std::string(option.name);
    if (!option.value.empty()) named += " " + std::string(option.value);
    // "  --seed N" is 10 characters long and gets 11 blanks, so its help begins after column 21.
    // From 20 characters on the name has a line to itself, which leaves at least two blanks
    // between a name and its help.
    named += named.size() < kHelpColumn - 1 ? std::string(kHelpColumn - named.size(), ' ')
                                            : "\n" + std::string(kHelpColumn, ' ');
    // The first line already fills the 21 columns, which is why Wrap counts from its indent.
    usage += named + Wrap(option.help, kWidth, kHelpColumn);
  }
  return usage + "\nThe keys, the files and the exit statuses: see moonbarr(6) or the README.\n";
}

}  // namespace moonbarr
