/*
 * Parses key scripts and compares the key presses, or the error text, with tables. ParseKeyScript
 * gives no value on failure and explains itself through its second argument, so the tests look at
 * both. The last test runs the other way, from a key through KeyName and back.
 */
#include <gtest/gtest.h>

#include "machine/key_script.h"

namespace moonbarr {
namespace {

TEST(KeyScript, EveryTokenNamesOneKey) {
  struct Case {
    const char* script;
    std::vector<KeyPress> keys;
  };
  // A KeyPress holds a character code and a scan code; keys that type no character have code 0 and
  // are told by the scan code. A repeat count follows the last star, so "**2" is the star key
  // twice, and a count of 0 is valid but adds nothing.
  const Case cases[] = {
      {"enter space esc tab backspace", {{13, 0}, {32, 0}, {27, 0}, {9, 0}, {8, 0}}},
      {"UP Down left RIGHT", {{0, 72}, {0, 80}, {0, 75}, {0, 77}}},
      {"f1 F10 home end pgup pgdn ins del",
       {{0, 59}, {0, 68}, {0, 71}, {0, 79}, {0, 73}, {0, 81}, {0, 82}, {0, 83}}},
      {"alt+d ALT+Q alt+m", {{0, 32}, {0, 16}, {0, 50}}},
      {"Y y ; 5 * é", {{'Y', 0}, {'y', 0}, {';', 0}, {'5', 0}, {'*', 0}, {130, 0}}},
      {"code:7 code:255 scan:134 scan:0", {{7, 0}, {255, 0}, {0, 134}, {0, 0}}},
      {"right*3 \t\n x*1 **2", {{0, 77}, {0, 77}, {0, 77}, {'x', 0}, {'*', 0}, {'*', 0}}},
      {"enter*0", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto keys = ParseKeyScript(c.script, error);
    ASSERT_TRUE(keys) << c.script << ": " << error;
    EXPECT_EQ(*keys, c.keys) << c.script;
  }
}

TEST(KeyScript, AMalformedTokenIsNamed) {
  // Bytes that do not print are expected as \x escapes, so an error message cannot send a raw
  // escape sequence to the terminal.
  const std::pair<const char*, const char*> cases[] = {
      {"entr", "unknown key 'entr'"},
      {"f11", "'f11'"},
      {"alt+1", "'alt+1'"},
      {"code:256", "'code:256'"},
      {"scan:x", "'scan:x'"},
      {"code:", "'code:'"},
      {"right*x", "'right*x'"},
      {"right*-1", "bad repeat count in key 'right*-1'"},
      {"ab", "'ab'"},
      {"\xE2\x82\xAC", "'\xE2\x82\xAC'"},  // the PC has no euro sign
      {"\x1B[2J", "unknown key '\\x1B[2J'"},
      // Bytes that are not UTF-8, never a character: the overlong C0 B5 is not a 5.
      {"\xC0\xB5", "key '\\xC0\\xB5' is not valid UTF-8"},
      {"\xED\xA0\x80", "'\\xED\\xA0\\x80' is not valid UTF-8"},
      {"x\xC3", "'x\\xC3' is not valid UTF-8"},
      {"\x80*2", "'\\x80*2' is not valid UTF-8"},
  };
  for (const auto& [token, says] : cases) {
    std::string error;
    // Good keys stand on both sides, so one bad token must fail the whole script and be the one
    // that is named.
    EXPECT_FALSE(ParseKeyScript(std::string("enter ") + token + " esc", error)) << token;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
}

TEST(KeyScript, ARunIsGivenABoundedNumberOfKeys) {
  std::string script;
  // Ten tokens of 100000 keys reach the limit of 1000000 exactly; the single esc added below is
  // one too many.
  for (int i = 0; i < 10; ++i) script += "5*100000 ";
  std::string error;
  EXPECT_EQ(ParseKeyScript(script, error)->size(), kMaxScriptKeys);
  EXPECT_FALSE(ParseKeyScript(script + "esc", error));
  EXPECT_EQ(error, "more keys than a run may be given (1000000)");
  // The third argument replaces the default limit: two keys fit, a third does not.
  EXPECT_TRUE(ParseKeyScript("esc*2", error, 2));
  EXPECT_FALSE(ParseKeyScript("esc*2 x", error, 2));
}

TEST(KeyScript, ALongTokenIsNamedByItsBeginning) {
  // Names are cut at 40 bytes. After 39 x's a two-byte é would be split there, so it is dropped
  // whole and 39 remain.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(100000, 'x'), "unknown key '" + std::string(40, 'x') + "...'"},
      {std::string(39, 'x') + "\xC3\xA9\xC3\xA9", "unknown key '" + std::string(39, 'x') + "...'"},
      {"x*" + std::string(100, '9'), "bad repeat count in key 'x*" + std::string(38, '9') + "...'"},
  };
  for (const auto& [script, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, error));
    EXPECT_EQ(error, message);
  }
}

TEST(KeyScript, KeyNamesReadBackAsTheSameKeys) {
  // Starts at 1 because code 0 marks a key told by its scan code; the second loop covers those,
  // scan code 0 included.
  for (int code = 1; code < 256; ++code) {
    const KeyPress key{static_cast<std::uint8_t>(code), 0};
    std::string error;
    EXPECT_EQ(ParseKeyScript(KeyName(key), error), std::vector<KeyPress>{key}) << code;
  }
  for (int scan = 0; scan < 256; ++scan) {
    const KeyPress key{0, static_cast<std::uint8_t>(scan)};
    std::string error;
    EXPECT_EQ(ParseKeyScript(KeyName(key), error), std::vector<KeyPress>{key}) << scan;
  }
}

}  // namespace
}  // namespace moonbarr
