#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "machine/font.h"

namespace moonbarr {
namespace {

const std::array<std::uint8_t, 16>& Glyph(int code) {
  return kFontGlyphs[static_cast<std::size_t>(code)];
}

bool Lit(int code, int x, int y) {
  return (Glyph(code)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

// The lit runs of one line of a glyph: a row (horizontal) or a column (vertical).
struct Run {
  int start = 0;
  int end = 0;  // one past the last lit pixel
};

std::vector<Run> Runs(int code, bool horizontal, int line) {
  const int length = horizontal ? 8 : 16;
  std::vector<Run> runs;
  for (int i = 0; i < length; ++i) {
    const bool lit = horizontal ? Lit(code, i, line) : Lit(code, line, i);
    if (!lit) continue;
    if (runs.empty() || runs.back().end != i) runs.push_back({i, i});
    runs.back().end = i + 1;
  }
  return runs;
}

TEST(Font, FramesAreDoubleLinedAndTrianglesSolidAsOnTheVgaScreen) {
  int fullRows = 0;
  for (int y = 0; y < 16; ++y) fullRows += Glyph(205)[static_cast<std::size_t>(y)] == 0xFF;
  EXPECT_EQ(fullRows, 2) << "code 205 is two horizontal lines";
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(Runs(186, true, y).size(), 2U) << "code 186 is two vertical lines, row " << y;
  }

  // A solid triangle: every line across its axis is one run standing on the same base, and
  // the runs grow strictly to the widest and shrink strictly again (an arrow's shaft and
  // head would break either rule).
  struct Triangle {
    int code;
    bool pointsSideways;  // the runs are rows; otherwise columns
    bool baseAtStart;     // left or top base; otherwise right or bottom
  };
  for (const Triangle t : {Triangle{16, true, true}, Triangle{17, true, false},
                           Triangle{30, false, false}, Triangle{31, false, true}}) {
    SCOPED_TRACE(t.code);
    std::vector<int> lengths;
    int base = -1;
    for (int line = 0; line < (t.pointsSideways ? 16 : 8); ++line) {
      const auto runs = Runs(t.code, t.pointsSideways, line);
      if (runs.empty()) continue;
      ASSERT_EQ(runs.size(), 1U) << "line " << line;
      const int edge = t.baseAtStart ? runs[0].start : runs[0].end;
      if (base == -1) base = edge;
      EXPECT_EQ(edge, base) << "line " << line;
      lengths.push_back(runs[0].end - runs[0].start);
    }
    ASSERT_GE(lengths.size(), 5U);
    const auto tip = std::max_element(lengths.begin(), lengths.end());
    EXPECT_TRUE(std::is_sorted(lengths.begin(), tip + 1, std::less_equal<>()) &&
                std::is_sorted(tip, lengths.end(), std::greater_equal<>()));
    EXPECT_GE(*tip, 6);
  }
}

TEST(Font, EveryCodeButTheBlanksHasAGlyphOfItsOwn) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0 || code == 32 || code == 255;
    const auto& glyph = Glyph(code);
    EXPECT_EQ(std::all_of(glyph.begin(), glyph.end(), [](int row) { return row == 0; }), blank)
        << code;
    for (int other = 0; other < code && !blank; ++other) {
      EXPECT_NE(glyph, Glyph(other)) << code << " and " << other;
    }
  }
}

}  // namespace
}  // namespace moonbarr
