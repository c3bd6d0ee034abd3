#include "hosting/man_page.h"

#include <vector>

#include "hosting/command_line.h"
#include "hosting/text_lines.h"

namespace moonbarr {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsFence(std::string_view line) {
  return line.starts_with("```");
}

// The title of a heading line ("## Keys" gives "Keys"), or nothing.
std::optional<std::string_view> Heading(std::string_view line) {
  const auto hashes = line.find_first_not_of('#');
  if (hashes == 0 || hashes == std::string_view::npos || line[hashes] != ' ') return std::nullopt;
  return Trimmed(line.substr(hashes));
}

// The lines of the section under the heading with this title, up to the next heading.
std::optional<std::vector<std::string_view>> Section(const std::vector<std::string_view>& lines,
                                                     std::string_view title) {
  std::optional<std::vector<std::string_view>> section;
  bool inCode = false;
  for (const std::string_view line : lines) {
    const auto heading = inCode ? std::nullopt : Heading(line);
    if (IsFence(line)) inCode = !inCode;
    if (heading && section) break;
    if (section) section->push_back(line);
    if (heading == title) section.emplace();
  }
  return section;
}

// Text with roff's escape character and, in code, its minus signs written out.
std::string Escaped(std::string_view text, bool code) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-' && code) {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A line of text for roff: a leading dot or apostrophe would make it a request.
std::string TextLine(std::string text) {
  if (text.starts_with('.') || text.starts_with('\'')) text.insert(0, "\\&");
  return text + "\n";
}

using Documents = std::vector<InstalledDocument>;

const InstalledDocument* Installed(const Documents& documents, std::string_view source) {
  for (const InstalledDocument& document : documents) {
    if (document.source == source) return &document;
  }
  return nullptr;
}

// A path of the installed system, in italics.
std::string PathRoff(std::string_view path) {
  return "\\fI" + Escaped(path, true) + "\\fR";
}

// Markdown's inline marks: `code` in bold, a link as its text, and a link to an installed
// document as where it is installed.
std::string Inline(std::string_view text, const Documents& documents) {
  std::string roff;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '`') {
      const auto close = text.find('`', at + 1);
      if (close != std::string_view::npos) {
        roff += "\\fB" + Escaped(text.substr(at + 1, close - at - 1), true) + "\\fR";
        at = close + 1;
        continue;
      }
    }
    if (text[at] == '[') {
      const auto middle = text.find("](", at);
      const auto close = middle == std::string_view::npos ? middle : text.find(')', middle);
      if (close != std::string_view::npos) {
        const std::string_view label = text.substr(at + 1, middle - at - 1);
        const std::string_view target = text.substr(middle + 2, close - middle - 2);
        const InstalledDocument* document = Installed(documents, target);
        if (!document) {
          roff += Inline(label, documents);
        } else if (label == target) {
          roff += PathRoff(document->installed);
        } else {
          roff += Inline(label, documents) + " (" + PathRoff(document->installed) + ")";
        }
        at = close + 1;
        continue;
      }
    }
    roff += Escaped(text.substr(at, 1), false);
    ++at;
  }
  return roff;
}

std::vector<std::string_view> Cells(std::string_view row) {
  std::vector<std::string_view> cells;
  row = Trimmed(row);
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|')) row.remove_suffix(1);
  while (true) {
    const auto bar = row.find('|');
    cells.push_back(Trimmed(row.substr(0, bar)));
    if (bar == std::string_view::npos) return cells;
    row.remove_prefix(bar + 1);
  }
}

// A section's Markdown in roff: a paragraph becomes .PP, a table's rows (after its heading
// row) tagged paragraphs, a list item an indented paragraph with a bullet, a code block
// lines kept as they are.
std::string Roff(const std::vector<std::string_view>& lines, const Documents& documents) {
  std::string roff;
  std::size_t i = 0;
  const auto blockEnds = [&](std::string_view line) {
    return Trimmed(line).empty() || IsFence(line) || line.starts_with('|') ||
           line.starts_with("- ");
  };
  while (i < lines.size()) {
    const std::string_view line = lines[i];
    if (Trimmed(line).empty()) {
      ++i;
    } else if (IsFence(line)) {
      roff += ".PP\n.nf\n";
      for (++i; i < lines.size() && !IsFence(lines[i]); ++i) {
        roff += TextLine(Escaped(lines[i], true));
      }
      roff += ".fi\n";
      ++i;
    } else if (line.starts_with('|')) {
      for (i += 2; i < lines.size() && lines[i].starts_with('|'); ++i) {
        const auto cells = Cells(lines[i]);
        std::string rest;
        for (std::size_t c = 1; c < cells.size(); ++c)
          rest += (c > 1 ? " " : "") + Inline(cells[c], documents);
        // A tag in code is bold already.
        std::string tag = Inline(cells[0], documents);
        if (!tag.starts_with("\\fB")) tag = "\\fB" + tag + "\\fR";
        roff += ".TP\n" + TextLine(tag) + TextLine(rest);
      }
    } else {
      const bool item = line.starts_with("- ");
      std::string text(Trimmed(item ? line.substr(2) : line));
      for (++i; i < lines.size() && !blockEnds(lines[i]); ++i) {
        text += " " + std::string(Trimmed(lines[i]));
      }
      roff += (item ? ".IP \\(bu 2\n" : ".PP\n") + TextLine(Inline(text, documents));
    }
  }
  return roff;
}

std::string OptionsRoff() {
  std::string roff;
  for (const Option& option : Options()) {
    std::string tag = "\\fB" + Escaped(option.name, true) + "\\fR";
    if (!option.value.empty()) tag += " \\fI" + Escaped(option.value, true) + "\\fR";
    roff += ".TP\n" + TextLine(tag) + TextLine(Escaped(option.help, false));
  }
  return roff;
}

// The items of a Markdown list, each with the lines that continue it.
std::vector<std::string> ListItems(const std::vector<std::string_view>& lines) {
  std::vector<std::string> items;
  for (const std::string_view line : lines) {
    if (line.starts_with("- ")) {
      items.emplace_back(Trimmed(line.substr(2)));
    } else if (!items.empty() && line.starts_with("  ")) {
      items.back() += ' ';
      items.back() += Trimmed(line);
    }
  }
  return items;
}

// What an item says of the thing it begins with: the text after it and its colon.
std::string_view About(std::string_view rest) {
  rest = Trimmed(rest);
  if (rest.starts_with(':')) rest = Trimmed(rest.substr(1));
  return rest;
}

// Where the README is installed, then each item of its section "More" that begins with an
// installed document's link (where it is installed) or a manual page (`name(section)`), with
// what the item says of it.
std::string SeeAlso(const std::vector<std::string_view>& lines, const Documents& documents) {
  std::string roff;
  if (const InstalledDocument* readme = Installed(documents, "README.md")) {
    roff += ".TP\n" + TextLine(PathRoff(readme->installed)) +
            "the guide this page is made from, and more: the web page, installing, the licences.\n";
  }
  for (const std::string& item :
       ListItems(Section(lines, "More").value_or(std::vector<std::string_view>{}))) {
    const std::string_view text = item;
    if (text.starts_with('[')) {
      const auto middle = text.find("](");
      const auto close = middle == std::string_view::npos ? middle : text.find(')', middle);
      if (close == std::string_view::npos) continue;
      const InstalledDocument* document =
          Installed(documents, text.substr(middle + 2, close - middle - 2));
      if (!document) continue;
      roff += ".TP\n" + TextLine(PathRoff(document->installed)) +
              TextLine(Inline(About(text.substr(close + 1)), documents));
    } else if (text.starts_with('`')) {
      const auto close = text.find('`', 1);
      const auto open = text.find('(');
      if (close == std::string_view::npos || open > close || text[close - 1] != ')') continue;
      roff += ".TP\n.BR " + Escaped(text.substr(1, open - 1), true) + " " +
              std::string(text.substr(open, close - open)) + "\n" +
              TextLine(Inline(About(text.substr(close + 1)), documents));
    }
  }
  return roff;
}

}  // namespace

std::optional<std::string> ManPage(std::string_view readme, std::string_view version,
                                   const std::vector<InstalledDocument>& documents,
                                   std::string& error) {
  const auto lines = Lines(readme);
  std::string sections[4];
  const char* titles[4] = {"The game", "Keys", "Files", "Exit status"};
  for (int s = 0; s < 4; ++s) {
    const auto section = Section(lines, titles[s]);
    if (!section) {
      error = "the README has no section headed '" + std::string(titles[s]) + "'";
      return std::nullopt;
    }
    sections[s] = Roff(*section, documents);
  }
  return ".TH MOONBARR 6 \"\" \"moonbarr " + std::string(version) + "\" \"Games\"\n" +
         ".SH NAME\nmoonbarr \\- " + Escaped(kTagline, false) + "\n" +  //
         ".SH SYNOPSIS\n.B moonbarr\n" + TextLine(Escaped(kSynopsis, false)) + ".SH DESCRIPTION\n" +
         sections[0] + ".PP\n" + TextLine(Escaped(kTailHelp, false)) + ".SH OPTIONS\n" +
         OptionsRoff() +                          //
         ".SH KEYS\n" + sections[1] +             //
         ".SH FILES\n" + sections[2] +            //
         ".SH \"EXIT STATUS\"\n" + sections[3] +  //
         ".SH \"SEE ALSO\"\n" + SeeAlso(lines, documents);
}

}  // namespace moonbarr
