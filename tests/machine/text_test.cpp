/*
 * Prints through the text services and reads the result back from the screen, as characters and
 * colours by cell or as single pixels. The fixture covers the text screen, and the last test
 * repeats the idea on the graphics screen, where cells and pixels must agree.
 */
#include <gtest/gtest.h>

#include "machine/graphics_services.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::CellAt;
using test::TextAt;

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextScreen();
    SetColour(7, 0);
    ClearScreen();
  }
  // Built with the fixture, before SetUp runs, so the calls there already have a machine to work
  // on.
  test::TestMachine machine;
};

TEST_F(TextScreen, PrintUsingFormatsEveryFieldTheGameUses) {
  struct Case {
    const char* format;
    double value;
    const char* shown;
  };
  // Halves are rounded up here, not to even as Nearest does: 6.25 shows 6.3 and 2.5 shows 3. A
  // number too wide for its field is printed whole after a percent sign, and the width is judged
  // after rounding, so 99.96 becomes %100.0.
  const Case cases[] = {
      {"##", 7, " 7"},           {"##", 50, "50"},
      {"###%", 100, "100%"},     {"###%", 12, " 12%"},
      {"##.#", 100, "%100.0"},   {"##.#", 45.0 / 4, "11.3"},
      {"##.#", 0, " 0.0"},       {"##.#", 100.0 / 3, "33.3"},
      {"##.#", 99.96, "%100.0"}, {"##.#", 6.25, " 6.3"},
      {"##.#", 6.24, " 6.2"},    {"##      ", 3, " 3      "},
      {" ##", 10, " 10"},        {" ##", 3, "  3"},
      {"###", 1000, "%1000"},    {"###", 0, "  0"},
      {"###", -5, " -5"},        {"##", -10, "%-10"},
      {"###", 2.5, "  3"},
  };
  for (const Case& c : cases) {
    ClearScreen();
    PrintUsing(c.format, c.value);
    const std::string shown = c.shown;
    // Reading one cell more than expected catches output that runs on too far.
    EXPECT_EQ(TextAt(1, 1, static_cast<int>(shown.size()) + 1), shown + " ")
        << c.format << " " << c.value;
  }
}

TEST_F(TextScreen, PrintNumberAndBlanks) {
  PrintNumber(5);
  PrintNumber(-12);
  // A positive number gets a blank where the minus sign would stand, and each number is followed
  // by a blank.
  EXPECT_EQ(TextAt(1, 1, 7), " 5 -12 ");
  SetColour(7, 4);
  Locate(2, 1);
  // The count is first taken modulo 256, so 259 leaves 3 blanks and column 4 keeps its old
  // background.
  PrintBlanks(256 + 3);
  EXPECT_EQ(CellAt(2, 3).background, 4);
  EXPECT_EQ(CellAt(2, 4).background, 0);
  Locate(3, 1);
  PrintBlanks(80);  // 80 modulo 80: none
  EXPECT_EQ(CellAt(3, 1).background, 0);
}

TEST_F(TextScreen, AStringThatDoesNotFitTheRowStartsANewRow) {
  Locate(5, 75);
  // Only six cells are left from column 75, so all ten characters move to row 6.
  PrintText("0123456789");
  EXPECT_EQ(TextAt(6, 1, 10), "0123456789");
  EXPECT_EQ(TextAt(5, 75, 6), "      ");

  Locate(8, 75);
  PrintText("ABCDEF");  // fits exactly; the cursor then stands at the next row
  PrintText("G");
  EXPECT_EQ(TextAt(8, 75, 6), "ABCDEF");
  EXPECT_EQ(TextAt(9, 1, 1), "G");

  Locate(10, 75);
  PrintText(std::string(81, 'x'));  // longer than a row: printed where it stands, wrapping
  EXPECT_EQ(TextAt(10, 75, 6), "xxxxxx");
  EXPECT_EQ(TextAt(11, 1, 75), std::string(75, 'x'));
}

TEST_F(TextScreen, PrintingPastTheLastCellScrollsTheScreenUp) {
  PrintText("top");
  Locate(25, 78);
  // The text ends in column 80 of the last row, and that alone scrolls the screen, before anything
  // more is printed.
  PrintText("end");
  EXPECT_EQ(TextAt(24, 78, 3), "end");
  EXPECT_EQ(TextAt(25, 1, 3), "   ");
}

TEST_F(TextScreen, TheNinthPixelColumnContinuesOnlyLineDrawingCharacters) {
  SetColour(15, 1);
  PrintText(CharOf(205) + "H");
  const ScreenImage image = CaptureScreen();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  int lit = 0;
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(image.At(8, y), image.At(7, y)) << y;
    lit += image.At(8, y) == 15;
  }
  EXPECT_EQ(lit, 2);  // both of the double line's rows join the next cell
  // Cells are nine pixels wide, so the H covers x = 9 to 17 and its ninth column stays background.
  for (int y = 0; y < 16; ++y) EXPECT_EQ(image.At(9 + 8, y), 1) << y;
}

TEST_F(TextScreen, IllegalPositionsAndColoursStopTheProgram) {
  for (const auto& illegal : std::initializer_list<std::function<void()>>{
           [] { Locate(26, 1); }, [] { Locate(1, 81); }, [] { Locate(0, 1); },
           [] { SetColour(32); }, [] { SetColour(1, 8); }}) {
    test::ExpectRefused(illegal);
  }
}

TEST(GraphicsText, EachCharacterPaintsItsWholeCellInColour0AndTheForeground) {
  test::TestMachine machine;
  SetGraphicsScreen();
  SetView(0, 0, 639, 479, 9);
  SetColour(14);
  Locate(29, 80);
  PrintText("A");
  EXPECT_EQ(test::CellAt(29, 80).character, 'A');
  EXPECT_EQ(test::CellAt(29, 80).foreground, 14);
  // Cells are 8 by 16 pixels: column 80 starts at 79 × 8 = 632 and row 29 at 28 × 16 = 448.
  EXPECT_EQ(test::PixelAt(632, 448), 0);  // blank part of the cell
  EXPECT_EQ(test::PixelAt(631, 448), 9);  // the cell beside it is untouched
  Locate(30, 80);
  PrintText("B");  // the last cell: the screen scrolls up one text row
  EXPECT_EQ(test::CellAt(29, 80).character, 'B');
  EXPECT_EQ(test::CellAt(28, 80).character, 'A');
  // The row uncovered by the scroll is filled with colour 0, not with the view's 9.
  EXPECT_EQ(test::PixelAt(0, 479), 0);
}

}  // namespace
}  // namespace moonbarr
