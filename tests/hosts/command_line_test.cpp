/*
 * Checks how a list of arguments becomes a CommandLine or is refused with a message. The tests go
 * through Parse, where an empty optional means refusal: tables of good rows assert a result before
 * they read its fields, and the table of bad rows looks for a fragment in the error text. Some
 * results are followed one step further, through ComputerLevelsOf or ParseRelayUrl, and endpoints
 * and relay URLs are also written out and read back. The last test parses nothing; it holds the
 * usage text against the list that Options returns.
 */
#include <gtest/gtest.h>

#include "hosting/command_line.h"

namespace moonbarr {
namespace {

// The error is cleared before each call, so a message left by an earlier call on the same string
// cannot pass for this one's. Tests that reuse one string for several lines depend on that.
std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error) {
  error.clear();
  return ParseCommandLine(args, error);
}

TEST(CommandLine, ArgumentsThatAreNotOptionsFormTheTail) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // What is not an option is joined with single spaces, in order, even with options in between:
  // "--headless a --mute b" leaves "a b". A lone "--" ends the options and is dropped, so the
  // "--seed" after it is tail text. One dash makes no option, so "-x" is tail text as well.
  const Case cases[] = {{{}, ""},
                        {{"S7"}, "S7"},
                        {{"--seed", "5", "S7"}, "S7"},
                        {{"/s5", "x"}, "/s5 x"},
                        {{"--headless", "a", "--mute", "b"}, "a b"},
                        {{"--", "--seed"}, "--seed"},
                        {{"-x"}, "-x"}};
  for (const Case& c : cases) {
    std::string error;
    const auto line = Parse(c.args, error);
    // An ASSERT leaves the whole test at the first refused row, since the next line reads through
    // the optional; the rows after it are then not run.
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->tail, c.tail);
  }
}

TEST(CommandLine, OptionsAndTheirValues) {
  std::string error;
  // The clock is given with an equals sign and the other values as the next argument, because both
  // spellings are accepted. 4294967295 is the largest seed taken; the table of wrong options
  // refuses 4294967296.
  const auto line =
      Parse({"--seed", "4294967295", "--clock=2001-12-31T23:59:58", "--mute", "--fullscreen",
             "--integer-scale", "--scale", "3", "--volume", "0", "--record", "r.txt", "--headless",
             "--keys", "5 esc", "--snapshots", "dir", "--screenshot", "s.png"},
            error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->seed, 4294967295U);
  EXPECT_EQ(line->clock, (CivilTime{2001, 12, 31, 23, 59, 58}));
  EXPECT_TRUE(line->headless);
  EXPECT_EQ(line->scale, 3);
  // The settings' options, for this run over the kept settings.
  Settings given;
  // The expected settings start from the defaults, the same base that Over is given below. The
  // comparison covers the whole struct, so it also fails if an option changes a setting it should
  // leave alone. The volume of 0 must come through as a value that was given.
  given.sound = false;
  given.fullscreen = true;
  given.integerScale = true;
  given.volume = 0;
  EXPECT_EQ(line->settings.Over(Settings{}), given);
  EXPECT_EQ(line->record, "r.txt");
  EXPECT_EQ(line->keys, "5 esc");
  EXPECT_EQ(line->snapshots, "dir");
  EXPECT_EQ(line->screenshot, "s.png");
  EXPECT_TRUE(Parse({"--help"}, error)->help);
  EXPECT_TRUE(Parse({"--version"}, error)->version);
  // A script of blanks and an empty one alike type no keys.
  for (const char* blank : {"", " ", " \t "}) {
    // An empty value is accepted here and kept as typed, unlike that of --record, which is refused
    // as empty.
    const auto keys = Parse({"--keys", blank}, error);
    ASSERT_TRUE(keys) << error;
    EXPECT_EQ(keys->keys, blank);
  }
}

TEST(CommandLine, TheComputerTakesTheNamedGunsAtTheGivenLevel) {
  struct Case {
    std::vector<std::string> args;
    int left;
    int right;
  };
  // The first row gives no --level and expects 2, the default. The last row puts the level before
  // the guns it applies to, so the two options may come in either order.
  const Case cases[] = {{{"--computer", "left"}, 2, 0},
                        {{"--computer", "right", "--level", "3"}, 0, 3},
                        {{"--level=1", "--computer=both"}, 1, 1}};
  for (const Case& c : cases) {
    std::string error;
    const auto line = Parse(c.args, error);
    ASSERT_TRUE(line) << error;
    // The line holds what was asked for; the level of each gun is worked out from it here, and an
    // empty result means that the computer plays neither gun.
    const auto levels = ComputerLevelsOf(*line);
    ASSERT_TRUE(levels) << c.args[1];
    // Levels are indexed by player number, 1 for the left gun and 2 for the right, and 0 marks a
    // gun that a person plays. "--computer right --level 3" therefore gives 0 and 3.
    EXPECT_EQ((*levels)[1], c.left) << c.args[1];
    EXPECT_EQ((*levels)[2], c.right) << c.args[1];
  }
  // None, as nothing, leaves both guns to people, and goes with a replay or a network game.
  std::string error;
  EXPECT_FALSE(ComputerLevelsOf(*Parse({"--seed", "3"}, error)));
  // With a gun named, both of these combinations are refused, so "none" has to count as if
  // --computer had not been given.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--computer", "none", "--replay", "r.txt"},
        std::vector<std::string>{"--computer=none", "--host"}}) {
    const auto line = Parse(args, error);
    ASSERT_TRUE(line) << error;
    EXPECT_FALSE(ComputerLevelsOf(*line));
  }
}

TEST(CommandLine, ANetworkGameIsHostedAtAnEndpointAndJoinedWithACode) {
  struct Case {
    std::vector<std::string> args;
    std::optional<Endpoint> host;
    std::optional<Endpoint> join;
    std::string tail;
  };
  // The value of --host may be left out. "--host 8700 S5" takes 8700 as the port and leaves S5 to
  // the tail, while in "--host S5" the S5 is no endpoint, so the default port stays and S5 is
  // still the tail. A host may ask for port 0, which --join refuses. An IPv6 address needs
  // brackets after --host even without a port; after --join it may stand bare.
  const Case cases[] = {
      {{"--host"}, Endpoint{"", kDefaultPort}, {}, ""},
      {{"--host", "0"}, Endpoint{"", 0}, {}, ""},
      {{"--host", "8700", "S5"}, Endpoint{"", 8700}, {}, "S5"},
      {{"--host", "S5"}, Endpoint{"", kDefaultPort}, {}, "S5"},
      {{"--host", "127.0.0.1:8700"}, Endpoint{"127.0.0.1", 8700}, {}, ""},
      {{"--host", "localhost:"}, Endpoint{"localhost", kDefaultPort}, {}, ""},
      {{"--host", "[::1]:0"}, Endpoint{"::1", 0}, {}, ""},
      {{"--host=[fe80::1%eth0]"}, Endpoint{"fe80::1%eth0", kDefaultPort}, {}, ""},
      {{"--join", "example.net", "--code", "k7q2xm"},
       {},
       Endpoint{"example.net", kDefaultPort},
       ""},
      {{"--join", "10.0.0.2:8700", "--code", "K7Q2XM"}, {}, Endpoint{"10.0.0.2", 8700}, ""},
      {{"--join", "::1", "--code", "K7Q2XM"}, {}, Endpoint{"::1", kDefaultPort}, ""},
      {{"--join", "[::1]:8700", "--code", "K7Q2XM"}, {}, Endpoint{"::1", 8700}, ""},
      // Four digits may be the last group of an IPv6 address.
      {{"--join", "fe80::1:8700", "--code", "k7Q2xm"},
       {},
       Endpoint{"fe80::1:8700", kDefaultPort},
       ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = Parse(c.args, error);
    ASSERT_TRUE(line) << c.args[0] << " " << error;
    EXPECT_EQ(line->host, c.host) << c.args.back();
    EXPECT_EQ(line->join, c.join) << c.args.back();
    EXPECT_EQ(line->tail, c.tail) << c.args.back();
    // The rows type the code in upper, lower and mixed case, but the line keeps it in upper case,
    // so one spelling is expected for every join. The hosting rows give no code and expect an
    // empty one.
    EXPECT_EQ(line->code, c.join ? "K7Q2XM" : "");
  }
  // An endpoint as the title shows it reads back as the same.
  for (const Endpoint& endpoint :
       {Endpoint{"example.net", 1}, Endpoint{"10.0.0.2", 8700}, Endpoint{"fe80::1%eth0", 65535}}) {
    std::string why;
    // The IPv6 endpoint is the demanding one: its address has colons of its own, so the written
    // form must keep the port 65535 apart from it to be read back the same.
    EXPECT_EQ(ParseEndpoint(FormatEndpoint(endpoint), false, why), endpoint) << why;
  }
}

TEST(CommandLine, ACodeIsJoinedOrWatchedAtARelayThatIsHostedAtToo) {
  struct Case {
    std::vector<std::string> args;
    bool joins = false;
    bool watches = false;
    RelayUrl relay;
  };
  // The expected URLs show what is filled in: wss without a port gets 443, and a URL without a
  // path gets "/relay", while a path that is written, as "/games/relay", is kept. The first field
  // is true for wss and false for ws. The brackets around an IPv6 address are not part of the host
  // that is stored.
  const Case cases[] = {
      {{"--join", "k7q2xm", "--relay", "ws://127.0.0.1:8600"},
       true,
       false,
       RelayUrl{false, "127.0.0.1", 8600, "/relay"}},
      {{"--watch", "K7Q2XM", "--relay", "wss://relay.example.net"},
       false,
       true,
       RelayUrl{true, "relay.example.net", 443, "/relay"}},
      {{"--host", "--relay", "ws://[::1]:8600/games/relay"},
       false,
       false,
       RelayUrl{false, "::1", 8600, "/games/relay"}},
      {{"--host", "--relay", "wss://[::1]"}, false, false, RelayUrl{true, "::1", 443, "/relay"}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = Parse(c.args, error);
    ASSERT_TRUE(line) << c.args[1] << " " << error;
    EXPECT_EQ(line->joinRelayed, c.joins) << c.args[1];
    EXPECT_EQ(line->watch, c.watches) << c.args[1];
    // The code comes from the value of --join or --watch itself here, not from --code, and is put
    // in upper case in the same way.
    EXPECT_EQ(line->code, c.joins || c.watches ? "K7Q2XM" : "");
    // Joining through a relay sets joinRelayed and leaves the endpoint empty, because a code alone
    // names no address. The two ways to join are told apart by this.
    EXPECT_FALSE(line->join);
    // The settings keep the relay as text, so it is parsed again here to compare its parts.
    const auto relay = ParseRelayUrl(line->settings.values.relay, error);
    ASSERT_TRUE(relay) << error;
    EXPECT_EQ(*relay, c.relay) << c.args.back();
    // Reading back the written form must give equal parts. For the host "::1" that means the
    // brackets have to be put back, or its colons would run into the port.
    EXPECT_EQ(ParseRelayUrl(FormatRelayUrl(*relay), error), relay);
  }
}

TEST(CommandLine, WrongOptionsAreNamedOnOneHarmlessLine) {
  struct Case {
    std::vector<std::string> args;
    // A fragment of the expected message, which may stand anywhere in it. Rows can so check only
    // the quoted value or the option's name where the rest of the wording does not matter.
    const char* says;
  };
  // Many rows stand just outside a limit: 101 for a volume that ends at 100, levels 0 and 4 around
  // the range 1 to 3, and a code of five characters where six are needed. Others pair options that
  // are each valid alone but contradict each other, such as a replay with a seed. Rewording a
  // message in the parser means changing its row here.
  const Case cases[] = {
      {{"--sead", "5"}, "unknown option '--sead'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "4294967296"}, "'4294967296'"},
      {{"--seed", "-1"}, "'-1'"},
      {{"--seed", "12x"}, "--seed '12x': give a whole number from 0 to 4294967295"},
      {{"--clock", "1994-02-30T09:05:00"}, "'1994-02-30T09:05:00'"},
      {{"--clock", "1979-12-31T23:00:00"}, "1979"},
      {{"--clock", "1994-03-01 09:05:00"}, "--clock"},
      {{"--scale", "0"}, "--scale '0'"},
      {{"--mute=yes"}, "--mute takes no value"},
      {{"--record", ""}, "--record '': the value is empty"},
      {{"--replay", "r.txt", "--seed", "1"}, "--replay"},
      {{"--replay", "r.txt", "S5"}, "--replay"},
      {{"--replay", "r.txt", "--keys", "enter"}, "--replay"},
      {{"--replay", "r.txt", "--clock", "1994-03-01T09:05:00"}, "--replay"},
      {{"--replay", "r.txt", "--computer", "left"}, "--replay"},
      {{"--computer", "middle"}, "--computer 'middle': give none, left, right or both"},
      {{"--computer"}, "--computer needs a value"},
      {{"--computer", "left", "--level", "4"}, "--level '4'"},
      {{"--computer", "left", "--level", "0"}, "--level '0'"},
      {{"--level", "2"}, "give --computer too"},
      {{"--computer", "none", "--level", "2"}, "give --computer too"},
      {{"--volume", "101"}, "--volume '101': give a whole number from 0 to 100"},
      {{"--host", "70000"}, "--host '70000': give [ADDRESS:][PORT], a port from 0 to 65535"},
      {{"--host", "::1"}, "--host '::1': write an IPv6 address in brackets, as [::1]:PORT"},
      {{"--host", "[::1"}, "--host '[::1'"},
      {{"--host", "[]:8700"}, "--host '[]:8700'"},
      {{"--host", "a b:1"}, "--host 'a b:1'"},
      {{"--host=x"}, "--host 'x'"},
      {{"--join", "h:0", "--code", "K7Q2XM"},
       "--join 'h:0': give HOST[:PORT], a port from 1 to 65535"},
      {{"--join", "", "--code", "K7Q2XM"}, "--join ''"},
      {{"--join", "a/b", "--code", "K7Q2XM"}, "--join 'a/b'"},
      {{"--join", "h", "--code", "K7Q2X"}, "--code 'K7Q2X': give the 6 characters the host shows"},
      // The character that cannot be in a code is named, wherever it stands.
      {{"--join", "h", "--code", "WRONG1"},
       "--code 'WRONG1': 'O' cannot be in a code: the host shows letters and digits but I, O, 0 "
       "and 1"},
      {{"--join", "h", "--code", "K7Q2X1"}, "--code 'K7Q2X1': '1' cannot"},
      {{"--join", "h", "--code", "K7Q2X\xC3\xA9"}, ": '\xC3\xA9' cannot be in a code"},
      {{"--join", "h", "--code", "K7-2XM"}, ": '-' cannot be in a code"},
      {{"--join", "h", "--code", "K7Q2XM\x1B"}, ": '\\x1B' cannot be in a code"},
      // An IPv6 address with a port is written in brackets.
      {{"--join", "::1:40308", "--code", "K7Q2XM"},
       "--join '::1:40308': write an IPv6 address in brackets, as [::1]:40308"},
      {{"--join", "fe80::1%eth0:21994", "--code", "K7Q2XM"}, "as [fe80::1%eth0]:21994"},
      {{"--join", "h"}, "--join needs the code the host shows: give --code too"},
      // Through a relay: a code alone, which --watch takes too.
      {{"--join", "K7Q2XM", "--seed", "1"}, "--join plays the host's series"},
      {{"--watch", "K7Q2X"}, "--watch 'K7Q2X': give the 6 characters the host shows"},
      {{"--watch", "K7Q2XM", "--code", "K7Q2XM"}, "--watch takes the code alone"},
      {{"--watch", "K7Q2XM", "--join", "K7Q2XM"}, "either plays a network game or watches one"},
      {{"--host", "--watch", "K7Q2XM"}, "either hosts a network game or watches one"},
      {{"--join", "h", "--code", "K7Q2XM", "--relay", "ws://r:1"}, "--join takes the code alone"},
      {{"--host", "8700", "--relay", "ws://r:1"}, "give it no address or port"},
      {{"--relay", "ws://r:1"}, "--relay is where network games meet"},
      {{"--join", "K7Q2XM", "--relay", "http://r"}, "--relay 'http://r': give ws://HOST:PORT"},
      {{"--join", "K7Q2XM", "--relay", "ws://::1:40308"}, "as [::1]:40308"},
      {{"--code", "K7Q2XM"}, "--code is the code to join with: give --join too"},
      // A host takes its seat again at a relay alone, in the series it hosted.
      {{"--host", "--code", "K7Q2XM"}, "takes the host's seat again at a relay: give --relay too"},
      {{"--host", "--code", "K7Q2XM", "--relay", "ws://r:1", "--seed", "1"},
       "--host --code CODE plays on the series it hosted"},
      {{"--host", "--join", "h", "--code", "K7Q2XM"}, "either hosts a network game or joins one"},
      {{"--join", "h", "--code", "K7Q2XM", "--seed", "1"}, "--join plays the host's series"},
      {{"--join", "h", "--code", "K7Q2XM", "S5"}, "--join plays the host's series"},
      {{"--host", "--computer", "left"}, "a network game is for two people"},
      {{"--host", "--replay", "r.txt"}, "--replay"},
      // The user's bytes are quoted with control characters and invalid UTF-8 escaped.
      {{"--seed", "1\x1B[2J"}, "--seed '1\\x1B[2J'"},
      {{"--\x1B]0;title\x07"}, "unknown option '--\\x1B]0;title\\x07'"},
      {{"--seed", "\xC0\xB5"}, "--seed '\\xC0\\xB5'"},
      // A command tail holds no control characters and is UTF-8.
      {{"S5\nseed 99"}, "the command tail 'S5\\nseed 99' holds a control character"},
      {{"S5", "\t"}, "'S5 \\t' holds a control character"},
      {{"--", "\x1B[31m"}, "'\\x1B[31m' holds a control character"},
      {{"S\xC2\x9B"
        "5"},
       "holds a control character"},
      {{"S\xC0\xB5"}, "the command tail 'S\\xC0\\xB5' is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Newline and escape are both below 0x20, so this one check shows that the message is a single
    // line and that no such control byte from the arguments is repeated raw. The cast matters
    // where char is signed: the byte 0xC3 of a quoted "é" would otherwise count as -61 and fail.
    for (const char byte : error) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << error;
  }
}

TEST(CommandLine, TheUsageFitsEightyColumnsAndNamesEveryOption) {
  const std::string usage = UsageText();
  std::size_t start = 0;
  while (start < usage.size()) {
    const auto end = usage.find('\n', start);
    // The end is the index of the newline itself, so the difference is the length of the line
    // without it, and a line of exactly 80 characters passes.
    EXPECT_LE(end - start, 80U);
    start = end + 1;
  }
  for (const Option& option : Options()) {
    // The newline and two spaces tie the name to the start of an entry, so a mention inside
    // another option's description does not count. An option that takes a value must show it one
    // space after the name.
    std::string named = "\n  " + std::string(option.name);
    if (!option.value.empty()) named += " " + std::string(option.value);
    EXPECT_NE(usage.find(named), std::string::npos) << option.name;
  }
  EXPECT_NE(usage.find("S1..S9"), std::string::npos);
  // The fragment runs across a line break, so it also fixes where this sentence wraps and how far
  // the next line is indented.
  EXPECT_NE(usage.find("lower case is\n                     taken as upper case"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace moonbarr
