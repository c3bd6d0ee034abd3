// The graphics screen and its drawing primitives.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/graphics_services.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

constexpr std::array<std::uint8_t, 16> kStandardPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                           56, 57, 58, 59, 60, 61, 62, 63};

struct Pixel {
  int x;
  int y;
};

void RequireGraphics(const char* service) {
  if (TheMachine().mode != ScreenMode::kGraphics) {
    Fatal(std::string(service) + " needs the graphics screen");
  }
}

// Marks the screen as altered. Services that only change how coordinates are mapped do not call
// it.
void Changed() {
  ++TheMachine().screenVersion;
}

// A coordinate far off the screen stays far off it, without overflowing an int.
int ToPixel(double v) {
  const double n = Nearest(v);
  if (std::isnan(n)) Fatal("a coordinate is not a number");
  // The limit also leaves room for adding the viewport's corner in Map and LastPoint without
  // overflow.
  return static_cast<int>(std::clamp(n, -1.0e9, 1.0e9));
}

// Converts a point to a screen pixel and makes it the last point.
Pixel Map(double x, double y) {
  Machine& machine = TheMachine();
  int dx = 0;
  int dy = 0;
  if (machine.window.on) {
    // World y grows upward and pixel rows downward, so y is taken from the bottom row. With a
    // window of 0..1000 both ways and a viewport 101 pixels wide and high, the scales are 0.1:
    // (500, 0) becomes column 50, row 100, and y = 1000 becomes row 0.
    dx = ToPixel((x - machine.window.xmin) * static_cast<double>(machine.window.xScale));
    dy = ToPixel(static_cast<double>(machine.view.height() - 1) -
                 (y - machine.window.ymin) * static_cast<double>(machine.window.yScale));
  } else {
    dx = ToPixel(x);
    dy = ToPixel(y);
  }
  // The last point is kept relative to the viewport's corner, which LastPoint adds again.
  machine.lastX = dx;
  machine.lastY = dy;
  return {machine.view.x1 + dx, machine.view.y1 + dy};
}

Pixel LastPoint() {
  return {TheMachine().view.x1 + TheMachine().lastX, TheMachine().view.y1 + TheMachine().lastY};
}

// Only the low four bits count, so colour 17 draws as 1.
int ColourOr(std::optional<int> colour) {
  return (colour ? *colour : TheMachine().foreground) & 15;
}

// Clips to the viewport. SetView keeps the viewport within the screen, so the index stays inside
// the pixel array.
void Plot(int x, int y, int colour) {
  Machine& machine = TheMachine();
  if (machine.view.Contains(x, y)) {
    machine.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
  }
}

std::uint8_t& At(int x, int y) {
  return TheMachine().pixels[y * kScreenWidth + x];
}

// The whole line is computed, ends ordered by column; pixels outside the viewport drop.
void DrawLine(Pixel from, Pixel to, int colour) {
  // With the ends in a fixed order, a line has the same pixels whichever way it is drawn.
  if (from.x > to.x) std::swap(from, to);
  // Ends may lie 2'000'000'000 apart and the distances are doubled below, which a 32-bit int could
  // not hold.
  const long long dx = static_cast<long long>(to.x) - from.x;
  const long long dy = static_cast<long long>(to.y) - from.y;
  const int stepY = dy < 0 ? -1 : 1;
  const long long ady = std::llabs(dy);
  const bool alongX = dx >= ady;
  const long long longAxis = alongX ? dx : ady;
  const long long shortAxis = alongX ? ady : dx;
  // The sign of decision tells when to step along the short axis, and a tie steps. From (0, 0) to
  // (4, 2) it starts at 0 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
  long long decision = 2 * shortAxis - longAxis;
  long long x = from.x;
  long long y = from.y;
  for (long long i = 0; i <= longAxis; ++i) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      Plot(static_cast<int>(x), static_cast<int>(y), colour);
    }
    const bool move = decision >= 0;
    decision += move ? 2 * shortAxis - 2 * longAxis : 2 * shortAxis;
    if (alongX) {
      ++x;
      if (move) y += stepY;
    } else {
      y += stepY;
      if (move) ++x;
    }
  }
}

// Both corners are included and nothing is clipped: the caller must pass a rectangle inside the
// screen.
void FillRectangle(int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) {
    std::fill(&At(x1, y), &At(x2, y) + 1, static_cast<std::uint8_t>(colour));
  }
}

// The frame of a rectangle, clipped to the screen.
void DrawFrame(int x1, int y1, int x2, int y2, int colour) {
  // Writes past Plot on purpose: a viewport's border lies one pixel outside it, where Plot would
  // drop it.
  const auto put = [colour](int x, int y) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      At(x, y) = static_cast<std::uint8_t>(colour);
    }
  };
  for (int x = x1; x <= x2; ++x) {
    put(x, y1);
    put(x, y2);
  }
  for (int y = y1; y <= y2; ++y) {
    put(x1, y);
    put(x2, y);
  }
}

// Must follow each change of the viewport or the window, or Map would go on using the old scales.
// The extents are one less than the pixel counts, so the window's two edges fall on the first and
// last pixels.
void Rescale() {
  Machine& machine = TheMachine();
  if (!machine.window.on) return;
  machine.window.xScale =
      static_cast<float>((machine.view.width() - 1) / (machine.window.xmax - machine.window.xmin));
  machine.window.yScale =
      static_cast<float>((machine.view.height() - 1) / (machine.window.ymax - machine.window.ymin));
}

// Reads a number after optional blanks and leaves at just past its last digit. Without a number
// the count is 1, unless the command requires one.
int ReadCount(std::string_view macro, std::size_t& at, bool required, char command) {
  while (at < macro.size() && (macro[at] == ' ' || macro[at] == '\t')) ++at;
  if (at >= macro.size() || macro[at] < '0' || macro[at] > '9') {
    if (required) Fatal(std::string("drawing macro: ") + command + " needs a number");
    return 1;
  }
  long count = 0;
  while (at < macro.size() && macro[at] >= '0' && macro[at] <= '9') {
    count = count * 10 + (macro[at++] - '0');
    // Checked after each digit, so count cannot overflow however long the number is.
    if (count > 32767) Fatal("drawing macro: a count is larger than 32767");
  }
  return static_cast<int>(count);
}

}  // namespace

// Puts the machine in the mode RequireGraphics demands, so it comes before any drawing, and resets
// all drawing state, including the macro colour and the text position.
void SetGraphicsScreen() {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kGraphics;
  std::fill(machine.pixels.begin(), machine.pixels.end(), 0);
  machine.palette = kStandardPalette;
  machine.view = Viewport{};
  machine.window = WorldWindow{};
  machine.foreground = 15;
  machine.background = 0;
  machine.macroColour = 15;
  machine.lastX = kScreenWidth / 2;
  machine.lastY = kScreenHeight / 2;
  machine.row = 1;
  machine.column = 1;
  Changed();
}

void SetPalette(int attribute, int value) {
  RequireGraphics("the palette");
  // Pixels hold colour numbers, not colours, so what is already drawn with this number changes
  // too.
  TheMachine().palette[static_cast<std::size_t>(attribute & 15)] =
      static_cast<std::uint8_t>(value & 63);
  Changed();
}

void ResetView() {
  RequireGraphics("a viewport");
  TheMachine().view = Viewport{};
  Rescale();
}

void SetView(int x1, int y1, int x2, int y2, std::optional<int> fill, std::optional<int> border) {
  RequireGraphics("a viewport");
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::string rectangle = "(" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" +
                                std::to_string(x2) + ", " + std::to_string(y2) + ")";
  // A viewport one pixel wide or high is refused as well; Rescale would give it a scale of zero.
  if (x1 == x2 || y1 == y2) Fatal("the viewport " + rectangle + " is empty");
  // FillRectangle and Plot rely on this check to stay inside the pixel array.
  if (x1 < 0 || y1 < 0 || x2 >= kScreenWidth || y2 >= kScreenHeight) {
    Fatal("the viewport " + rectangle + " reaches outside the screen");
  }
  Machine& machine = TheMachine();
  machine.view = Viewport{x1, y1, x2, y2};
  if (fill) FillRectangle(x1, y1, x2, y2, *fill & 15);
  if (border) DrawFrame(x1 - 1, y1 - 1, x2 + 1, y2 + 1, *border & 15);
  // The last point moves to the new viewport's centre, relative to its corner.
  machine.lastX = machine.view.width() / 2;
  machine.lastY = machine.view.height() / 2;
  Rescale();
  Changed();
}

// From here on coordinates are pixels from the viewport's corner, with y growing downward.
void ResetWindow() {
  TheMachine().window.on = false;
}

void SetWindow(double xmin, double ymin, double xmax, double ymax) {
  RequireGraphics("a world window");
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  // Rescale divides by both extents.
  if (xmin == xmax || ymin == ymax) Fatal("a world window of zero extent");
  TheMachine().window = WorldWindow{true, xmin, ymin, xmax, ymax, 0, 0};
  Rescale();
}

void SetPoint(double x, double y, std::optional<int> colour) {
  RequireGraphics("a point");
  const Pixel p = Map(x, y);
  Plot(p.x, p.y, ColourOr(colour));
  Changed();
}

void LineTo(double x, double y, std::optional<int> colour) {
  RequireGraphics("a line");
  // Must be read before Map, which overwrites the last point with the line's end.
  const Pixel from = LastPoint();
  const Pixel to = Map(x, y);
  DrawLine(from, to, ColourOr(colour));
  Changed();
}

void Circle(double x, double y, double radius, std::optional<int> colour) {
  RequireGraphics("a circle");
  if (radius < 0) Fatal("a circle of negative radius");
  const Pixel centre = Map(x, y);
  const Machine& machine = TheMachine();
  // Only the vertical scale is applied, so a circle stays round in pixels even where the two
  // scales differ.
  const double scaled =
      machine.window.on ? radius * static_cast<double>(machine.window.yScale) : radius;
  // A radius that rounds to 0 becomes 1, which paints the four neighbours of the centre but not
  // the centre.
  const int r = std::max(1, ToPixel(scaled));
  const int c = ColourOr(colour);
  const auto plot = [c](long long px, long long py) {
    if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) {
      Plot(static_cast<int>(px), static_cast<int>(py), c);
    }
  };
  long long dx = 0;
  long long dy = r;
  // One eighth of the circle is walked and mirrored to the other seven. For r = 3, d starts at -2
  // and the steps (dx, dy) are (0, 3), (1, 3) and (2, 2).
  long long d = 1 - r;
  const long long cx = centre.x;
  const long long cy = centre.y;
  while (dx <= dy) {
    plot(cx + dx, cy + dy);
    plot(cx - dx, cy + dy);
    plot(cx + dx, cy - dy);
    plot(cx - dx, cy - dy);
    plot(cx + dy, cy + dx);
    plot(cx - dy, cy + dx);
    plot(cx + dy, cy - dx);
    plot(cx - dy, cy - dx);
    if (d < 0) {
      d += 2 * dx + 3;
    } else {
      d += 2 * (dx - dy) + 5;
      --dy;
    }
    ++dx;
  }
  Changed();
}

// Fills run by run from a stack of seeds, bounded by the border colour and the viewport. The last
// point moves to the seed even when nothing is filled.
void FloodFill(double x, double y, std::optional<int> fill, std::optional<int> border) {
  RequireGraphics("a fill");
  const Pixel seed = Map(x, y);
  const Viewport view = TheMachine().view;
  const auto fillColour = static_cast<std::uint8_t>(ColourOr(fill));
  // Without a border colour, the fill colour itself is the boundary.
  const auto borderColour = static_cast<std::uint8_t>(border ? (*border & 15) : fillColour);
  std::uint8_t* const pixels = TheMachine().pixels.data();
  const auto row = [pixels](int y) {
    return pixels + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
  };
  if (!view.Contains(seed.x, seed.y) || row(seed.y)[seed.x] == borderColour) return;

  std::vector<Pixel> work{seed};
  bool first = true;
  while (!work.empty()) {
    const Pixel p = work.back();
    work.pop_back();
    std::uint8_t* const line = row(p.y);
    // A seed painted by an earlier run has had its whole run filled and searched already;
    // only the first seed is filled even when it already has the fill colour.
    if (!first && line[p.x] == fillColour) continue;
    first = false;
    int left = p.x;
    while (left > view.x1 && line[left - 1] != borderColour) --left;
    int right = p.x;
    while (right < view.x2 && line[right + 1] != borderColour) ++right;
    std::fill(line + left, line + right + 1, fillColour);
    // The viewport's outermost columns are painted, but never searched above and below.
    const int searchLeft = left == view.x1 ? left + 1 : left;
    const int searchRight = right == view.x2 ? right - 1 : right;
    for (const int y : {p.y - 1, p.y + 1}) {
      if (y < view.y1 || y > view.y2) continue;
      const std::uint8_t* const next = row(y);
      bool inSegment = false;
      for (int sx = searchLeft; sx <= searchRight; ++sx) {
        // Pixels that already have the fill colour get no seed. Each seed is thus unpainted when
        // pushed, and every run after the first paints something new, so the loop ends.
        const bool seedable = next[sx] != borderColour && next[sx] != fillColour;
        // One seed per unbroken stretch is enough, as its run spreads both ways: a row split by
        // one border pixel gets two.
        if (seedable && !inSegment) work.push_back({sx, y});
        inSegment = seedable;
      }
    }
  }
  Changed();
}

// Moves are in pixels from the last point, whatever the world window. "BR10D5" from (100, 50)
// moves to (110, 50) without drawing, then draws down to (110, 55).
void DrawMacro(std::string_view macro) {
  RequireGraphics("a drawing macro");
  Machine& machine = TheMachine();
  bool blank = false;
  std::size_t at = 0;
  while (at < macro.size()) {
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(macro[at++])));
    int dx = 0;
    int dy = 0;
    switch (command) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case ',':
      case ';':
        continue;
      case 'B':
        // Holds until the next move, across separators and colour changes.
        blank = true;
        continue;
      case 'C':
        // Kept in the machine, so the colour carries over to later macros.
        machine.macroColour = ReadCount(macro, at, true, command) & 15;
        continue;
      case 'U':
        dy = -1;
        break;
      case 'D':
        dy = 1;
        break;
      case 'L':
        dx = -1;
        break;
      case 'R':
        dx = 1;
        break;
      case 'E':
        dx = 1;
        dy = -1;
        break;
      case 'F':
        dx = 1;
        dy = 1;
        break;
      case 'G':
        dx = -1;
        dy = 1;
        break;
      case 'H':
        dx = -1;
        dy = -1;
        break;
      default:
        Fatal(std::string("drawing macro: unknown command '") + command + "'");
    }
    // Diagonal moves apply the count to both axes: E5 goes five right and five up.
    const int count = ReadCount(macro, at, false, command);
    const Pixel from = LastPoint();
    machine.lastX += dx * count;
    machine.lastY += dy * count;
    if (!blank) DrawLine(from, LastPoint(), machine.macroColour);
    blank = false;
  }
  Changed();
}

}  // namespace moonbarr
