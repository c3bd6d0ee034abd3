// Text panels in any language: UTF-8 text as cells, drawn in the glyphs of its own script or
// as the replacement glyph, and text too long for its line shortened in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosting/pause_menu.h"
#include "hosting/text_panel.h"
#include "machine/font.h"
#include "machine/screen_image.h"

namespace moonbarr {
namespace {

// A panel of one row per text, drawn at the game's own scale; each cell read back from the
// canvas's pixels as a glyph.
std::vector<std::vector<Glyph>> DrawnRows(const std::vector<std::u32string>& texts) {
  TextPanel panel{0, static_cast<int>(texts.size()), {}};
  for (const auto& text : texts)
    panel.columns = std::max(panel.columns, static_cast<int>(text.size()));
  for (const auto& text : texts) {
    for (int column = 0; column < panel.columns; ++column) {
      panel.cells.push_back({column < static_cast<int>(text.size()) ? text[column] : U' ', 15});
    }
  }
  std::vector<std::uint32_t> canvas(640 * 480);
  const PixelFormat format;
  const Area drawn = DrawPanel(panel, {0, 0, 640, 480}, {canvas.data(), 640, 480, 640, format});
  const std::uint32_t lit = Packed(kTextColours[15], format);
  std::vector<std::vector<Glyph>> rows(texts.size());
  for (int row = 0; row < panel.rows; ++row) {
    for (std::size_t cell = 0; cell < texts[row].size(); ++cell) {
      Glyph glyph{};
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int px = drawn.x + static_cast<int>(cell) * 8 + x;
          const int py = drawn.y + row * 16 + y;
          if (canvas[static_cast<std::size_t>(py) * 640 + px] == lit) glyph[y] |= 0x80 >> x;
        }
      }
      rows[row].push_back(glyph);
    }
  }
  return rows;
}

TEST(TextPanel, DrawsLatinGreekAndCyrillicInTheirOwnGlyphs) {
  const std::vector<std::u32string> words = {CellText("Imágenes"), CellText("Ελληνικά"),
                                             CellText("Изображения"), CellText("Ŋ’")};
  ASSERT_EQ(words[0], U"Imágenes");  // one cell a character, not a byte
  const auto drawn = DrawnRows(words);
  const Glyph& replacement = PanelGlyph(kReplacementCharacter);
  for (std::size_t row = 0; row < words.size(); ++row) {
    for (std::size_t cell = 0; cell < words[row].size(); ++cell) {
      EXPECT_EQ(drawn[row][cell], PanelGlyph(words[row][cell])) << row << ":" << cell;
      EXPECT_NE(drawn[row][cell], replacement) << row << ":" << cell;
    }
  }
  // The PC's characters keep the game's own glyphs.
  EXPECT_EQ(drawn[0][0], kFontGlyphs['I']);
  // The others are the console fonts' (FullGreek-VGA16's, Uni2-VGA16's and Uni1-VGA16's).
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
  EXPECT_EQ(drawn[0][2], aAcute);      // á
  EXPECT_EQ(drawn[1][1], lambda);      // λ
  EXPECT_EQ(drawn[1][2], lambda);      // λ
  EXPECT_EQ(drawn[2][0], capitalI);    // И
  EXPECT_EQ(drawn[2][6], zhe);         // ж
  EXPECT_EQ(drawn[3][0], eng);         // Ŋ
  EXPECT_EQ(drawn[3][1], apostrophe);  // ’
}

TEST(TextPanel, WhatItHasNoGlyphForShowsAsTheReplacementGlyph) {
  // An emoji, an unassigned Greek code, a Chinese character, a control character, a byte that
  // is not UTF-8 and a truncated sequence.
  const std::u32string text = CellText("\U0001F600\u0378\u4E2D\t\xFF\xC3");
  ASSERT_EQ(text.size(), 6u);
  const auto drawn = DrawnRows({text, U" ?\u2666"});
  const Glyph& replacement = PanelGlyph(kReplacementCharacter);
  for (std::size_t cell = 0; cell < text.size(); ++cell) {
    EXPECT_EQ(drawn[0][cell], replacement) << cell;
  }
  // It is seen, and like no character: not a blank, a question mark or a diamond.
  for (const Glyph& other : drawn[1]) EXPECT_NE(replacement, other);
}

TEST(TextPanel, TextTooLongForItsLineKeepsBothEnds) {
  struct Case {
    std::u32string text;
    int width;
    std::u32string shown;
  };
  const Case cases[] = {
      {U"Imágenes", 8, U"Imágenes"},
      {U"Imágenes", 20, U"Imágenes"},
      {U"Captures d’écran", 9, U"Capt…cran"},
      {U"Captures d’écran", 10, U"Capt…écran"},
      {U"abc", 1, U"…"},
      {U"abc", 0, U""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenedInTheMiddle(c.text, c.width), c.shown) << c.width;
  }

  // The menu's note saying where a screenshot went keeps the file's name.
  PauseMenu menu(Settings{}, "");
  menu.SetNote(
      "saved the screen to /home/ana/Imágenes/Captures d’écran/Moonbarr/"
      "moonbarr-20260314-093000.png");
  const TextPanel panel = menu.Panel();
  std::u32string line;
  for (const TextCell& cell : panel.cells) line += cell.character;
  const auto start = line.find(U"saved the screen to /");
  ASSERT_NE(start, std::u32string::npos);
  const std::u32string row = line.substr(start, panel.columns - start % panel.columns);
  EXPECT_EQ(std::count(row.begin(), row.end(), kEllipsis), 1);
  EXPECT_TRUE(row.ends_with(U"20260314-093000.png \u2551"));  // a blank before the frame
}

}  // namespace
}  // namespace moonbarr
