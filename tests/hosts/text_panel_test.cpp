// Text panels in any language: UTF-8 text as cells, drawn in the glyphs of its own script or
// as the replacement glyph, and text too long for its line shortened in the middle; the
// messages' panels, their text wrapped so that a path shows whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/message_panel.h"
#include "hosting/pause_menu.h"
#include "hosting/text_panel.h"
#include "machine/font.h"
#include "machine/screen_image.h"

namespace moonbarr {
namespace {

// The characters of a panel's row.
std::u32string Row(const TextPanel& panel, int row) {
  std::u32string text;
  for (int column = 0; column < panel.columns; ++column) {
    text += panel.cells[static_cast<std::size_t>(row) * panel.columns + column].character;
  }
  return text;
}

// A panel of a row for each text, as PutText writes it.
TextPanel Written(const std::vector<std::string_view>& texts, int columns) {
  TextPanel panel{columns, static_cast<int>(texts.size()), {}};
  panel.cells.resize(static_cast<std::size_t>(columns) * panel.rows);
  for (int row = 0; row < panel.rows; ++row) PutText(panel, row, 0, columns, texts[row], 15);
  return panel;
}

// The panel drawn at the game's own scale, each cell read back from the canvas's pixels.
std::vector<Glyph> Drawn(const TextPanel& panel) {
  std::vector<std::uint32_t> canvas(640 * 480);
  const PixelFormat format;
  const Area drawn = DrawPanel(panel, {0, 0, 640, 480}, {canvas.data(), 640, 480, 640, format});
  const std::uint32_t lit = Packed(kTextColours[15], format);
  std::vector<Glyph> glyphs;
  for (int row = 0; row < panel.rows; ++row) {
    for (int column = 0; column < panel.columns; ++column) {
      Glyph glyph{};
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int at = (drawn.y + row * 16 + y) * 640 + drawn.x + column * 8 + x;
          if (canvas[static_cast<std::size_t>(at)] == lit) glyph[y] |= 0x80 >> x;
        }
      }
      glyphs.push_back(glyph);
    }
  }
  return glyphs;
}

TEST(TextPanel, DrawsLatinGreekAndCyrillicInTheirOwnGlyphs) {
  const TextPanel panel = Written({"Imágenes", "Ελληνικά", "Изображения", "Ŋ’"}, 11);
  EXPECT_EQ(Row(panel, 0), U"Imágenes   ");  // a cell a character, not a byte
  EXPECT_EQ(Row(panel, 2), U"Изображения");
  const auto drawn = Drawn(panel);
  const Glyph& replacement = PanelGlyph(kReplacementCharacter);
  for (std::size_t cell = 0; cell < panel.cells.size(); ++cell) {
    EXPECT_EQ(drawn[cell], PanelGlyph(panel.cells[cell].character)) << cell;
    EXPECT_NE(drawn[cell], replacement) << cell;
  }
  const auto at = [&](int row, int column) { return drawn[row * 11 + column]; };
  // The PC's characters keep the game's own glyphs...
  EXPECT_EQ(at(0, 0), kFontGlyphs['I']);
  // ...and the others are the console fonts' (FullGreek-VGA16's, Uni2-VGA16's, Uni1-VGA16's).
  const Glyph aAcute = {0x00, 0x00, 0x18, 0x30, 0x00, 0x78, 0x0C, 0x7C,
                        0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00};
  const Glyph lambda = {0x00, 0x00, 0xC0, 0x20, 0x30, 0x10, 0x38, 0x38,
                        0x6C, 0x64, 0xC6, 0xC2, 0x00, 0x00, 0x00, 0x00};
  const Glyph capitalI = {0x00, 0x00, 0xC6, 0xC6, 0xC6, 0xCE, 0xDE, 0xFE,
                          0xF6, 0xE6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  const Glyph zhe = {0x00, 0x00, 0x00, 0x00, 0x00, 0xD6, 0xD6, 0xD6,
                     0x7C, 0xD6, 0xD6, 0xD6, 0x00, 0x00, 0x00, 0x00};
  const Glyph eng = {0x00, 0x00, 0xC6, 0xE6, 0xF6, 0xFE, 0xDE, 0xCE,
                     0xC6, 0xC6, 0xC6, 0xC6, 0x06, 0x06, 0x1C, 0x00};
  const Glyph apostrophe = {0x00, 0x18, 0x18, 0x18, 0x30, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(at(0, 2), aAcute);      // á
  EXPECT_EQ(at(1, 1), lambda);      // λ
  EXPECT_EQ(at(1, 2), lambda);      // λ
  EXPECT_EQ(at(2, 0), capitalI);    // И
  EXPECT_EQ(at(2, 6), zhe);         // ж
  EXPECT_EQ(at(3, 0), eng);         // Ŋ
  EXPECT_EQ(at(3, 1), apostrophe);  // ’
}

TEST(TextPanel, WhatItHasNoGlyphForShowsAsTheReplacementGlyph) {
  // An emoji, an unassigned Greek code, a Chinese character, a control character, a byte that
  // is not UTF-8 and a truncated sequence; then a blank, a question mark and a diamond.
  const TextPanel panel = Written({"\U0001F600\u0378\u4E2D\t\xFF\xC3", " ?\u2666"}, 6);
  const auto drawn = Drawn(panel);
  const Glyph& replacement = PanelGlyph(kReplacementCharacter);
  for (int cell = 0; cell < 6; ++cell) EXPECT_EQ(drawn[cell], replacement) << cell;
  // It shows, and like no character.
  for (int cell = 6; cell < 9; ++cell) EXPECT_NE(drawn[cell], replacement) << cell;
}

TEST(TextPanel, TextTooLongForItsLineKeepsBothEnds) {
  struct Case {
    std::string_view text;
    int width;
    std::u32string shown;
  };
  const Case cases[] = {
      {"Imágenes", 8, U"Imágenes"},
      {"Imágenes", 10, U"Imágenes"},
      {"Captures d’écran", 9, U"Capt…cran"},
      {"Captures d’écran", 10, U"Capt…écran"},
      {"\xFF"
       "abcdef",
       5, U"\uFFFDa…ef"},
      {"abc", 1, U"…"},
      {"abc", 0, U""},
  };
  for (const Case& c : cases) {
    TextPanel panel{12, 1, std::vector<PanelCell>(12)};
    const int written = PutText(panel, 0, 1, c.width, c.text, 15);
    EXPECT_EQ(Row(panel, 0), U" " + c.shown + std::u32string(11 - c.shown.size(), U' '))
        << c.text << " in " << c.width;
    EXPECT_EQ(written, static_cast<int>(c.shown.size())) << c.text << " in " << c.width;
  }

  // The menu's note saying where a screenshot went keeps the file's name.
  PauseMenu menu(Settings{}, "");
  menu.SetNote(
      "saved the screen to /home/ana/Imágenes/Captures d’écran/Moonbarr/"
      "moonbarr-20260314-093000.png");
  const TextPanel panel = menu.Panel();
  bool found = false;
  for (int row = 0; row < panel.rows; ++row) {
    const std::u32string line = Row(panel, row);
    if (line.find(U"saved the screen to /") == std::u32string::npos) continue;
    found = true;
    EXPECT_EQ(std::count(line.begin(), line.end(), kEllipsis), 1);
    EXPECT_TRUE(line.ends_with(U"20260314-093000.png ║"));  // a blank before the frame
  }
  EXPECT_TRUE(found);
}

TEST(MessagePanel, TextWrapsAtItsSpacesAndAPathBreaksAfterASlashYetShowsWhole) {
  struct Case {
    std::string_view text;
    int width;
    int maxLines;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no sound: no audio device", 12, 8, {"no sound: no", "audio device"}},
      {"  two  blanks ", 20, 8, {"two blanks"}},
      {"", 10, 8, {}},
      // A cell a character: twelve of them in twelve cells.
      {"Изображения Ελληνικά", 11, 8, {"Изображения", "Ελληνικά"}},
      // After the last / in the line's second half; without one, where the line is full.
      {"to /home/ana/Imágenes/x.png", 12, 8, {"to", "/home/ana/", "Imágenes/", "x.png"}},
      {"abcdefghij", 4, 8, {"abcd", "efgh", "ij"}},
      {"/a/bcdefgh", 4, 8, {"/a/", "bcde", "fgh"}},
      // Too many lines lose their middle; the end, a file's name, stays.
      {"a b c d e f g", 1, 5, {"a", "b", "…", "f", "g"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.width, c.maxLines), c.lines) << c.text << " in " << c.width;
  }
}

TEST(MessagePanel, IsFramedWithItsHeadingTheWholeTextAndItsFoot) {
  const std::string path =
      "/home/ana/Imágenes/Captures d’écran/Moonbarr/a folder with a long name of its own/"
      "moonbarr-20260314-093000.png";
  const TextPanel panel = MessagePanel("Moonbarr", "saved the screen to " + path, "Any key.");
  EXPECT_EQ(panel.place, PanelPlace::kCentre);
  EXPECT_LE(panel.columns, kMessageWidth + 4);
  EXPECT_EQ(Row(panel, 0).front(), U'╔');
  EXPECT_EQ(Row(panel, panel.rows - 1).back(), U'╝');
  const std::u32string heading = Row(panel, 1);
  EXPECT_EQ(heading.find(U"Moonbarr"), (heading.size() - 8) / 2);
  // The rows between the heading and the foot hold all of the text, in order, without an
  // ellipsis: read together, they are the text but for the blanks where lines break.
  const auto withoutBlanks = [](std::u32string text) {
    std::erase(text, U' ');
    return text;
  };
  std::u32string text;
  for (int row = 3; row < panel.rows - 3; ++row) {
    text += Row(panel, row).substr(1, static_cast<std::size_t>(panel.columns - 2));
  }
  EXPECT_EQ(withoutBlanks(text),
            withoutBlanks(U"saved the screen to /home/ana/Imágenes/Captures d’écran/Moonbarr/a "
                          U"folder with a long name of its own/moonbarr-20260314-093000.png"));
  EXPECT_EQ(Row(panel, panel.rows - 2).substr(0, 11), U"║ Any key. ");
  EXPECT_EQ(panel.cells[static_cast<std::size_t>(panel.rows - 2) * panel.columns + 2].colour,
            kHintColour);

  // A short note is as wide as it needs, and stands in the picture's top right-hand corner, a
  // cell in from its edges, at any scale.
  const TextPanel note = CornerNote("F12: menu");
  EXPECT_EQ(note.columns, 13);
  EXPECT_EQ(note.rows, 3);
  EXPECT_EQ(Row(note, 1), U"║ F12: menu ║");
  EXPECT_EQ(PanelArea(note, {0, 0, 640, 480}, 640, 480), (Area{528, 16, 104, 48}));
  EXPECT_EQ(PanelArea(note, {100, 20, 1280, 960}, 1480, 1000), (Area{1156, 52, 208, 96}));
}

}  // namespace
}  // namespace moonbarr
