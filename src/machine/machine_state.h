// The state of the machine, shared by the implementations of its services only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace moonbarr {

inline constexpr int kColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsRows = 30;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

enum class ScreenMode { kText, kGraphics };

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;  // 0..31; 16..31 blink
  std::uint8_t background = 0;  // 0..7
};

// Screen rectangle with inclusive corners.
struct Viewport {
  int x1 = 0;
  int y1 = 0;
  int x2 = kScreenWidth - 1;
  int y2 = kScreenHeight - 1;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

struct WorldWindow {
  bool on = false;
  double xmin = 0;
  double ymin = 0;
  double xmax = 0;
  double ymax = 0;
  float xScale = 0;
  float yScale = 0;
};

struct Machine {
  Host* host = nullptr;
  RunConfig config;
  std::uint64_t screenVersion = 0;

  // Text state, shared by both screens.
  ScreenMode mode = ScreenMode::kText;
  int row = 1;
  int column = 1;
  int foreground = 7;
  int background = 0;
  std::array<TextCell, kColumns * kTextRows> cells{};

  // Graphics state.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight);
  std::array<std::uint8_t, 16> palette{};
  Viewport view;
  WorldWindow window;
  int lastX = 0;  // relative to the viewport's top-left pixel
  int lastY = 0;
  int macroColour = 15;

  // Sound and time.
  std::deque<ToneEvent> tones;  // queued or sounding, oldest first
  std::int64_t idleDeadline = 0;

  KeyboardBuffer keyboard;
  std::mt19937 random;
  std::vector<std::vector<std::string>> data;  // the data list's items, line by line
  int dataLine = 0;                            // its read position
  int dataItem = 0;
};

Machine& TheMachine();

// What the machine's screen shows now.
ScreenImage CaptureScreenOf(const Machine& machine);

// Nanoseconds between the run's start and the midnight before it.
std::int64_t DayStartNs();

}  // namespace moonbarr
