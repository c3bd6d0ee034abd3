#include <gtest/gtest.h>

#include "hosting/command_line.h"

namespace moonbarr {
namespace {

std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error) {
  error.clear();
  return ParseCommandLine(args, error);
}

TEST(CommandLine, ArgumentsThatAreNotOptionsFormTheTail) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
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
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->tail, c.tail);
  }
}

TEST(CommandLine, OptionsAndTheirValues) {
  std::string error;
  const auto line =
      Parse({"--seed", "4294967295", "--clock=2001-12-31T23:59:58", "--mute", "--fullscreen",
             "--integer-scale", "--scale", "3", "--record", "r.txt", "--headless", "--keys",
             "5 esc", "--snapshots", "dir", "--screenshot", "s.png"},
            error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->seed, 4294967295U);
  EXPECT_EQ(line->clock, (CivilTime{2001, 12, 31, 23, 59, 58}));
  EXPECT_TRUE(line->mute && line->fullscreen && line->integerScale && line->headless);
  EXPECT_EQ(line->scale, 3);
  EXPECT_EQ(line->record, "r.txt");
  EXPECT_EQ(line->keys, "5 esc");
  EXPECT_EQ(line->snapshots, "dir");
  EXPECT_EQ(line->screenshot, "s.png");
  EXPECT_TRUE(Parse({"--help"}, error)->help);
  EXPECT_TRUE(Parse({"--version"}, error)->version);
}

TEST(CommandLine, WrongOptionsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {
      {{"--sead", "5"}, "--sead"},
      {{"--seed"}, "--seed"},
      {{"--seed", "4294967296"}, "4294967296"},
      {{"--seed", "-1"}, "-1"},
      {{"--seed", "12x"}, "12x"},
      {{"--clock", "1994-02-30T09:05:00"}, "1994-02-30"},
      {{"--clock", "1979-12-31T23:00:00"}, "1979"},
      {{"--clock", "1994-03-01 09:05:00"}, "--clock"},
      {{"--scale", "0"}, "--scale"},
      {{"--mute=yes"}, "--mute"},
      {{"--integer-scale=2"}, "--integer-scale"},
      {{"--record", ""}, "--record"},
      {{"--replay", "r.txt", "--seed", "1"}, "--replay"},
      {{"--replay", "r.txt", "S5"}, "--replay"},
      {{"--replay", "r.txt", "--keys", "enter"}, "--replay"},
      {{"--replay", "r.txt", "--clock", "1994-03-01T09:05:00"}, "--replay"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.named;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CommandLine, TheUsageFitsEightyColumnsAndNamesEveryOption) {
  const std::string usage = UsageText();
  std::size_t start = 0;
  while (start < usage.size()) {
    const auto end = usage.find('\n', start);
    EXPECT_LE(end - start, 80U);
    start = end + 1;
  }
  for (const char* option : {"--help", "--version", "--seed", "--clock", "--mute", "--fullscreen",
                             "--scale", "--integer-scale", "--record", "--replay", "--headless",
                             "--keys", "--snapshots", "--screenshot", "S1..S9"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace moonbarr
