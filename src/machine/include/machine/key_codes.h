// The PC's key numbers that the game and the hosts name. An ordinary key arrives with its
// character code; an extended key (arrows, function keys, Alt with a letter...) arrives with
// code 0 and its scan code.
#pragma once

#include <array>
#include <cstdint>

namespace moonbarr {

// Character codes of the ordinary keys that have a name.
inline constexpr std::uint8_t kCodeBackspace = 8;
inline constexpr std::uint8_t kCodeTab = 9;
inline constexpr std::uint8_t kCodeEnter = 13;
inline constexpr std::uint8_t kCodeEsc = 27;
inline constexpr std::uint8_t kCodeSpace = 32;

// Scan codes of the extended keys.
inline constexpr std::uint8_t kScanNul = 3;  // Ctrl+2: character code 0 comes as this key
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanShiftF1 = 84;  // Shift+F1..F10 are 84..93
inline constexpr std::uint8_t kScanCtrlF1 = 94;   // Ctrl+F1..F10 are 94..103
inline constexpr std::uint8_t kScanAltF1 = 104;   // Alt+F1..F10 are 104..113
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;
inline constexpr std::uint8_t kScanCtrlPgDn = 118;
inline constexpr std::uint8_t kScanCtrlHome = 119;
inline constexpr std::uint8_t kScanAlt1 = 120;  // Alt+1..Alt+9, Alt+0 are 120..129
inline constexpr std::uint8_t kScanAltMinus = 130;
inline constexpr std::uint8_t kScanAltEquals = 131;
inline constexpr std::uint8_t kScanCtrlPgUp = 132;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanShiftF12 = 136;
inline constexpr std::uint8_t kScanCtrlF12 = 138;
inline constexpr std::uint8_t kScanAltF12 = 140;

// Scan codes of the letter keys A..Z, by their place on the keyboard.
inline constexpr std::array<std::uint8_t, 26> kScanLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                              36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                              31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace moonbarr
