#include <gtest/gtest.h>

#include "machine/utf8.h"

namespace moonbarr {
namespace {

// The characters of text, -1 for each refused byte.
std::vector<long> Decoded(std::string_view text) {
  std::vector<long> decoded;
  for (std::size_t at = 0; at < text.size();) {
    const auto ch = NextCharacter(text, at);
    decoded.push_back(ch ? static_cast<long>(*ch) : -1);
  }
  return decoded;
}

TEST(Utf8, DecodesStrictly) {
  const std::pair<std::string_view, std::vector<long>> cases[] = {
      {"a5", {'a', '5'}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x99", {0xE9, 0x20AC, 0x1F319}},  // é € 🌙
      {"\xC0\xB5", {-1, -1}},                                             // an overlong '5'
      {"\xE0\x80\xB5", {-1, -1, -1}},                                     // the same in three bytes
      {"\xF0\x82\x82\xAC", {-1, -1, -1, -1}},                             // an overlong €
      {"\xED\xA0\x80", {-1, -1, -1}},                                     // a surrogate
      {"\xF4\x90\x80\x80", {-1, -1, -1, -1}},                             // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", {-1, -1, -1, -1, -1}},
      {"\x80x", {-1, 'x'}},        // a stray continuation byte
      {"\xE2\x82", {-1, -1}},      // truncated
      {"\xC3(", {-1, '('}},        // a lead byte without its continuation
      {"\xEF\xBF\xBF", {0xFFFF}},  // the last of three bytes
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
  };
  for (const auto& [text, characters] : cases) {
    EXPECT_EQ(Decoded(text), characters) << ::testing::PrintToString(std::string(text));
    EXPECT_EQ(IsValidUtf8(text), std::count(characters.begin(), characters.end(), -1) == 0);
  }
}

TEST(Utf8, QuotingKeepsAnErrorLineOneHarmlessLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"shots/a b.png", "'shots/a b.png'"},
      {"", "''"},
      {"S\xC3\xA9", "'S\xC3\xA9'"},
      {"it's a\\b", "'it\\'s a\\\\b'"},
      {"S5\nseed 99\r\t", "'S5\\nseed 99\\r\\t'"},
      {"\x1B[2J\x7F", "'\\x1B[2J\\x7F'"},
      {"\xC2\x9B"
       "31m",
       "'\\xC2\\x9B31m'"},  // the one-byte CSI of the C1 controls
      {"\xC0\xB5\xE2\x82", "'\\xC0\\xB5\\xE2\\x82'"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(Quoted(text), quoted);
}

}  // namespace
}  // namespace moonbarr
