// Text, sound, keyboard, clock, random-number, data-list and string services of the
// virtual PC. The game reaches the screen, the speaker and the keyboard only through
// these and the graphics services. Rows and columns count from 1. An illegal argument
// stops the program with one line on standard error and exit status 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace moonbarr {

// ---- Numbers ----

// The integer nearest to v, halves going to the even neighbour (2.5 gives 2, 3.5 gives 4).
double Nearest(double v);
// Nearest(v) stored as a 16-bit integer; a value outside -32768..32767 is an overflow.
std::int16_t ToInteger(double v);
// The greatest integer not above v.
std::int32_t Floor(double v);
// Both operands taken to the nearest integer, the quotient truncated toward zero.
std::int16_t IntDivide(double a, double b);

// ---- Text screen and text output (both screens) ----

// The 80 x 25 colour text screen, cleared, cursor at row 1, column 1.
void SetTextScreen();
// Text screen: foreground 0..31 (16..31 blink), background 0..7, border 0..15.
// Graphics screen: foreground AND 15 is the text and drawing colour; a background sets
// palette attribute 0 to background AND 63; no border. Left-out arguments keep their value.
void SetColour(std::optional<int> foreground, std::optional<int> background = std::nullopt,
               std::optional<int> border = std::nullopt);
// Places the cursor: row 1..25 (text screen) or 1..30 (graphics screen), column 1..80.
void Locate(int row, int column);
// Prints s at the cursor and leaves the cursor behind it, with no line break. A string that
// does not fit into the rest of the row, and is not longer than a row, begins a new row
// first. On the graphics screen each character paints its whole 8 x 16 cell.
void PrintText(std::string_view s);
// Prints a blank (or a minus sign), the digits of v and one trailing blank.
void PrintNumber(long v);
// Prints v in a numeric format: each # a digit position, a point the decimal point, other
// characters as they stand. The first dropped digit rounds half up; a value too wide for its
// positions prints in full after a percent sign.
void PrintUsing(std::string_view format, double v);
// The text PrintUsing prints; it needs no machine.
std::string FormatUsing(std::string_view format, double v);
// Prints (n modulo 256) modulo 80 blanks in the current colours.
void PrintBlanks(int n);
// Text screen: every cell a blank in the current colours. Graphics screen: the viewport
// becomes colour 0 and the last point its centre. The cursor goes to row 1, column 1.
void ClearScreen();

// ---- Sound: the tone queue of the PC speaker ----

// Queues a tone of frequency Hz (37..32767; 20000 and above are rests) lasting duration
// clock ticks, in units of 1/32 tick (at least one unit). Returns at once unless 32 tones
// are waiting; then waits until the first has finished. A duration of 0 stops all sound.
void Tone(int frequency, double duration);
// Queues the standard beep (800 Hz for 4.5 ticks) and returns after 8 clock ticks.
void SystemBeep();
// Waits for nearest(seconds x 18.2065) changes of the clock-tick counter; 0..86400.
void Pause(double seconds);
// The empty counting loop of passes passes, each lasting half a millisecond.
void IdleLoop(int passes);

// ---- Keyboard ----

// True when a key press waits in the keyboard buffer.
bool KeyWaiting();
// Takes the waiting key: "" when none waits, one character for an ordinary key, the
// character 0 followed by the scan code for an extended key.
std::string ReadKey();
// Empties the keyboard buffer: every key typed and not yet read is lost.
void FlushKeyboard();
// Sleeps until a key press waits in the buffer.
void AwaitKeyPress();

// ---- Clock, calendar and random numbers ----

// The clock-tick count since midnight times the length of a tick.
double SecondsSinceMidnight();
// mm-dd-yyyy.
std::string DateText();
// hh:mm:ss on a 24-hour dial; hundredths of 50 or more carry to the next second.
std::string TimeText();
// The seed that the time of day gives this run: the microseconds since midnight at its
// start, modulo 2^32, unless the run was started with a seed of its own.
std::uint32_t TimeOfDaySeed();
void SeedRandom(std::uint32_t seed);
// A random number r, 0 <= r < 1.
double Random();

// ---- Data list ----

// The program's constant data: lines of comma-separated items. The read position goes to
// the start of the first line.
void LoadData(std::span<const std::string_view> lines);

// Sets the read position to the start of line 1, 2 or 3 of the data list.
void RestoreData(int line);
// The next item of the data list, converted like Value; reading past the end is an error.
double ReadNumber();

// ---- Command line and strings ----

// The text typed after the program's name, leading blanks removed.
std::string CommandTail();
// A-Z / a-z and the code-page-437 letter pairs.
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// The position (from 1) of t in s at or after start, 0 when absent.
int FindText(int start, std::string_view s, std::string_view t);
// length characters of s from position start (fewer where s ends; all when left out).
std::string Mid(std::string_view s, int start, std::optional<int> length = std::nullopt);
std::string Left(std::string_view s, int n);
std::string Right(std::string_view s, int n);
int Length(std::string_view s);
// The number at the start of s, 0 when there is none.
double Value(std::string_view s);
// The one-character string of a code 0..255.
std::string CharOf(int code);
// The code of the first character of s.
int CodeOf(std::string_view s);

}  // namespace moonbarr
