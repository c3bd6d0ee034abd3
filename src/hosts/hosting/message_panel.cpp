/*
 * Lays messages out as framed text panels: WrapText breaks the text into lines, the widest line
 * sets the panel's width, and PutText writes each line inside the frame. Widths are counted in
 * cells, not bytes, so that wrapping and drawing agree on UTF-8 text.
 */
#include "hosting/message_panel.h"

#include <algorithm>

#include "machine/utf8.h"

namespace moonbarr {

namespace {

// The cells of each line and the panel's columns for them: a blank and the frame each side.
int Columns(const std::vector<std::string>& lines, int atLeast) {
  int widest = atLeast;
  for (const std::string& line : lines) widest = std::max(widest, TextWidth(line));
  // The cap comes before the 4 is added, so a heading wider than kMessageWidth does not widen the
  // panel; PutText shortens it instead.
  return std::min(widest, kMessageWidth) + 4;
}

// The byte where a word longer than width breaks: after width cells, or after the last / that
// falls past half of them.
std::size_t BreakAt(std::string_view word, int width) {
  std::size_t at = 0;
  std::size_t slash = 0;
  for (int cells = 0; cells < width && at < word.size(); ++cells) {
    const bool isSlash = word[at] == '/';
    NextCharacter(word, at);
    // With width 10 a slash counts from the sixth cell on, and stays at the end of its line.
    if (isSlash && cells + 1 > width / 2) slash = at;
  }
  return slash > 0 && slash < word.size() ? slash : at;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view utf8, int width, int maxLines) {
  // At least one cell, so that BreakAt takes a character each time and the splitting loop ends.
  width = std::max(width, 1);
  std::vector<std::string> lines;
  std::string line;
  int lineCells = 0;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    const std::size_t space = std::min(utf8.find(' ', start), utf8.size());
    std::string_view word = utf8.substr(start, space - start);
    start = space + 1;
    if (word.empty()) continue;
    int cells = TextWidth(word);
    if (!line.empty() && lineCells + 1 + cells <= width) {
      line += ' ';
      line += word;
      lineCells += 1 + cells;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    while (cells > width) {
      const std::size_t at = BreakAt(word, width);
      lines.emplace_back(word.substr(0, at));
      word.remove_prefix(at);
      cells = TextWidth(word);
    }
    // What is left of a split word opens the next line, and later words may join it.
    line = std::string(word);
    lineCells = cells;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (maxLines > 1 && static_cast<int>(lines.size()) > maxLines) {
    // The beginning and the end stay: the end of a path is its file's name.
    const int head = (maxLines - 1) / 2;
    // With maxLines 6, head is 2 and tail 3, the ellipsis taking the remaining line. A maxLines of
    // 1 or less sets no limit.
    const int tail = maxLines - 1 - head;
    lines.erase(lines.begin() + head, lines.end() - tail);
    lines.insert(lines.begin() + head, "…");
  }
  return lines;
}

TextPanel MessagePanel(std::string_view heading, std::string_view text, std::string_view foot) {
  const std::vector<std::string> lines = WrapText(text, kMessageWidth, kMessageLines);
  const std::vector<std::string> feet = WrapText(foot, kMessageWidth, 2);
  const int columns = std::max(Columns(lines, TextWidth(heading)), Columns(feet, 0));
  // The 4 are the frame's two rows, the heading and the blank under it; a foot adds a blank row
  // before its lines.
  const int rows =
      4 + static_cast<int>(lines.size()) + (feet.empty() ? 0 : 1 + static_cast<int>(feet.size()));
  TextPanel panel = FramedPanel(columns, rows);
  PutText(panel, 1, std::max(2, (columns - TextWidth(heading)) / 2), columns - 4, heading,
          kHeadingColour);
  int row = 3;
  for (const std::string& line : lines) PutText(panel, row++, 2, columns - 4, line, kMessageColour);
  ++row;
  for (const std::string& line : feet) PutText(panel, row++, 2, columns - 4, line, kHintColour);
  return panel;
}

TextPanel CornerNote(std::string_view text) {
  const std::vector<std::string> lines = WrapText(text, kMessageWidth, kMessageLines);
  const int columns = Columns(lines, 0);
  TextPanel panel = FramedPanel(columns, 2 + static_cast<int>(lines.size()));
  panel.place = PanelPlace::kCorner;
  int row = 1;
  for (const std::string& line : lines) PutText(panel, row++, 2, columns - 4, line, kMessageColour);
  return panel;
}

}  // namespace moonbarr
