// Numbers and text output on both screens.
#include <algorithm>
#include <cmath>
#include <string>

#include "machine/decimal.h"
#include "machine/font.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

double Nearest(double v) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(v);
}

std::int16_t ToInteger(double v) {
  const double n = Nearest(v);
  // The range is tested after rounding, so 32767.4 passes and 32767.5 does not. Written as a
  // negated condition, the test also stops NaN, which fails every comparison.
  if (!(n >= -32768.0 && n <= 32767.0)) Fatal("overflow: " + std::to_string(v));
  return static_cast<std::int16_t>(n);
}

std::int32_t Floor(double v) {
  const double f = std::floor(v);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) Fatal("overflow: " + std::to_string(v));
  return static_cast<std::int32_t>(f);
}

std::int16_t IntDivide(double a, double b) {
  const std::int16_t divisor = ToInteger(b);
  if (divisor == 0) Fatal("division by zero");
  // Both operands are rounded before dividing: 7.6 by 2 is 8 / 2 = 4, and a divisor of 0.4 counts
  // as zero.
  const int quotient = ToInteger(a) / divisor;  // truncated toward zero
  // The check is needed for one case, -32768 by -1, whose quotient 32768 does not fit.
  return ToInteger(quotient);
}

namespace {

int Rows() {
  return TheMachine().mode == ScreenMode::kText ? kTextRows : kGraphicsRows;
}

void Changed() {
  ++TheMachine().screenVersion;
}

// Moves every text row up by one; the bottom row becomes blank.
void ScrollUp() {
  Machine& machine = TheMachine();
  if (machine.mode == ScreenMode::kText) {
    // Source and destination overlap; copying front to back works because the destination lies
    // before the source.
    std::copy(machine.cells.begin() + kColumns, machine.cells.end(), machine.cells.begin());
    std::fill(machine.cells.end() - kColumns, machine.cells.end(),
              TextCell{' ', static_cast<std::uint8_t>(machine.foreground),
                       static_cast<std::uint8_t>(machine.background)});
  } else {
    // In graphics a row is 16 pixel lines of the full screen width, so scrolling moves the whole
    // screen and takes no notice of the viewport.
    const auto rowBytes = static_cast<std::ptrdiff_t>(kScreenWidth) * kCellHeight;
    std::copy(machine.pixels.begin() + rowBytes, machine.pixels.end(), machine.pixels.begin());
    std::fill(machine.pixels.end() - rowBytes, machine.pixels.end(), 0);
  }
}

void NewRow() {
  Machine& machine = TheMachine();
  machine.column = 1;
  if (machine.row < Rows()) {
    // The cursor's row never passes the last one; there the contents move up instead.
    ++machine.row;
  } else {
    ScrollUp();
  }
}

// Draws one character at the cursor and moves the cursor on, to the next row after the
// last column.
void PutCharacter(std::uint8_t ch) {
  Machine& machine = TheMachine();
  if (machine.mode == ScreenMode::kText) {
    // Cells are indexed without a check, so this relies on row and column staying within the
    // screen, as Locate and NewRow keep them.
    machine.cells[(machine.row - 1) * kColumns + (machine.column - 1)] =
        TextCell{ch, static_cast<std::uint8_t>(machine.foreground),
                 static_cast<std::uint8_t>(machine.background)};
  } else {
    const auto& glyph = kFontGlyphs[ch];
    const int left = (machine.column - 1) * kCellWidth;
    const int top = (machine.row - 1) * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
      std::uint8_t* line = &machine.pixels[(top + y) * kScreenWidth + left];
      for (int x = 0; x < kCellWidth; ++x) {
        // Pixels outside the glyph are set to 0, so a character wipes what was under it and the
        // background colour plays no part.
        line[x] = (glyph[y] & (0x80 >> x)) ? static_cast<std::uint8_t>(machine.foreground) : 0;
      }
    }
  }
  // The wrap comes right after column 80 is filled, so a character in the last place of the bottom
  // row scrolls the screen at once.
  if (++machine.column > kColumns) NewRow();
}

void PrintCharacters(std::string_view s) {
  // Each byte is drawn as a glyph, line feeds and other control codes included. The version rises
  // once for the whole string, not per character.
  for (char c : s) PutCharacter(static_cast<std::uint8_t>(c));
  Changed();
}

// Breaks to a new row when s does not fit into the rest of this one but would fit a row.
void PrintWithNewRowRule(std::string_view s) {
  const int room = kColumns - TheMachine().column + 1;
  // At column 75 there is room for 6 characters, so a string of 7 starts a new row. One longer
  // than 80 could not fit anyway; it starts here and wraps in PutCharacter.
  if (static_cast<int>(s.size()) > room && s.size() <= kColumns) NewRow();
  PrintCharacters(s);
}

// Cuts the decimal text to the given number of decimals, raising the last digit kept
// when the first dropped digit is 5 or more. Returns the integer and fraction digits.
void RoundDecimalHalfUp(const std::string& text, int decimals, std::string& whole,
                        std::string& fraction) {
  const auto point = text.find('.');
  whole = text.substr(0, point);
  std::string rest = point == std::string::npos ? "" : text.substr(point + 1);
  // Padding with zeros guarantees that the digit deciding the rounding exists, even for text
  // without a point.
  rest.resize(std::max<std::size_t>(rest.size(), static_cast<std::size_t>(decimals) + 1), '0');
  const bool roundUp = rest[static_cast<std::size_t>(decimals)] >= '5';
  std::string digits = whole + rest.substr(0, static_cast<std::size_t>(decimals));
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    // The carry runs left through the nines. "9.96" to one decimal gives the digits "99", which
    // turn into "00" and then "100", split as "10" and "0".
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  const std::size_t wholeLength = digits.size() - static_cast<std::size_t>(decimals);
  whole = digits.substr(0, wholeLength);
  fraction = digits.substr(wholeLength);
  // Leading zeros go, so a value below 1 leaves whole empty; FormatUsing decides whether to show a
  // 0.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
}

}  // namespace

void SetTextScreen() {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kText;
  machine.cells.fill(TextCell{' ', static_cast<std::uint8_t>(machine.foreground & 15),
                              static_cast<std::uint8_t>(machine.background & 7)});
  machine.foreground &= 15;
  machine.background &= 7;
  machine.row = 1;
  machine.column = 1;
  Changed();
}

void SetColour(std::optional<int> foreground, std::optional<int> background,
               std::optional<int> border) {
  Machine& machine = TheMachine();
  if (machine.mode == ScreenMode::kText) {
    // All three values are checked before one is stored, so a refused call changes no colour.
    if (foreground && (*foreground < 0 || *foreground > 31)) {
      Fatal("text foreground colour " + std::to_string(*foreground) + " is not 0..31");
    }
    if (background && (*background < 0 || *background > 7)) {
      Fatal("text background colour " + std::to_string(*background) + " is not 0..7");
    }
    if (border && (*border < 0 || *border > 15)) {
      Fatal("border colour " + std::to_string(*border) + " is not 0..15");
    }
    if (foreground) machine.foreground = *foreground;
    if (background) machine.background = *background;
    // The text screen has no overscan in this picture, so the border colour shows nowhere.
    return;
  }
  if (border) Fatal("the graphics screen has no border colour");
  // Graphics mode masks out-of-range colours instead of refusing them.
  if (foreground) machine.foreground = *foreground & 15;
  if (background) {
    // The background here is palette entry 0, so pixels already drawn with 0 change colour at
    // once. In text mode a new colour affects only what is written later.
    machine.palette[0] = static_cast<std::uint8_t>(*background & 63);
    Changed();
  }
}

void Locate(int row, int column) {
  // The last row depends on the mode: 25 for text, 30 for graphics.
  if (row < 1 || row > Rows()) Fatal("row " + std::to_string(row) + " is off the screen");
  if (column < 1 || column > kColumns) {
    Fatal("column " + std::to_string(column) + " is off the screen");
  }
  TheMachine().row = row;
  TheMachine().column = column;
}

void PrintText(std::string_view s) {
  PrintWithNewRowRule(s);
}

void PrintNumber(long v) {
  const std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
  // A number takes a sign place and a trailing blank, 42 as " 42 " and -7 as "-7 ", and both count
  // when deciding on a new row.
  PrintWithNewRowRule((v < 0 ? "-" : " ") + digits + " ");
}

// Replaces the first field of # signs in the format by the number and keeps the text around it.
// With "Cost ##.## $" and the decimal text 3.456, the digits round to 3 and 46 and the result is
// "Cost  3.46 $".
std::string FormatUsing(std::string_view format, double v) {
  const auto first = format.find('#');
  if (first == std::string_view::npos) Fatal("number format without # positions");
  auto start = first;
  // A point directly before the first # belongs to the field, as in ".##".
  if (start > 0 && format[start - 1] == '.') --start;
  auto end = start;
  int wholePositions = 0;
  int decimals = 0;
  bool point = false;
  for (; end < format.size(); ++end) {
    if (format[end] == '#') {
      ++(point ? decimals : wholePositions);
    } else if (format[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  std::string whole;
  std::string fraction;
  RoundDecimalHalfUp(ShortestFixed(std::fabs(v)), decimals, whole, fraction);
  // The sign is decided after rounding, so -0.004 with two decimals shows no minus.
  const bool negative = v < 0 && (whole + fraction).find_first_not_of('0') != std::string::npos;
  if (whole.empty() && wholePositions > 0) whole = "0";
  std::string number = (negative ? "-" : "") + whole;
  // The minus takes up one of the # positions. A number too wide is printed in full after a %
  // sign: -12 in "##" becomes "%-12".
  if (static_cast<int>(number.size()) > wholePositions) {
    number = "%" + number;
  } else {
    number.insert(0, static_cast<std::size_t>(wholePositions) - number.size(), ' ');
  }
  if (point) number += "." + fraction;
  std::string text(format.substr(0, start));
  text += number;
  text += format.substr(end);
  return text;
}

void PrintUsing(std::string_view format, double v) {
  PrintWithNewRowRule(FormatUsing(format, v));
}

void PrintBlanks(int n) {
  // The count is first brought into 0..255, then below a row's width: -1 becomes 255 and prints 15
  // blanks, while 80 prints none.
  const int count = ((n % 256) + 256) % 256 % kColumns;
  PrintCharacters(std::string(static_cast<std::size_t>(count), ' '));
}

void ClearScreen() {
  Machine& machine = TheMachine();
  if (machine.mode == ScreenMode::kText) {
    machine.cells.fill(TextCell{' ', static_cast<std::uint8_t>(machine.foreground),
                                static_cast<std::uint8_t>(machine.background)});
  } else {
    // Only the viewport is cleared in graphics, and the last point moves to its middle, yet the
    // text cursor returns to the screen's top left.
    for (int y = machine.view.y1; y <= machine.view.y2; ++y) {
      std::fill_n(&machine.pixels[y * kScreenWidth + machine.view.x1], machine.view.width(), 0);
    }
    machine.lastX = machine.view.width() / 2;
    machine.lastY = machine.view.height() / 2;
  }
  machine.row = 1;
  machine.column = 1;
  Changed();
}

}  // namespace moonbarr
