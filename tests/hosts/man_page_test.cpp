/*
 * Checks the manual page in two ways: as the build made it, read from the path in
 * MOONBARR_MAN_PAGE, and as ManPage makes it from short README texts written in the tests. ManPage
 * returns the roff source, or nothing and a reason in the error string. Pages are checked by
 * fragments, and the newlines inside a fragment make sure that its lines follow each other
 * directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/command_line.h"
#include "hosting/man_page.h"

namespace moonbarr {
namespace {

// Roff may print a bare "-" as a hyphen, while "\-" gives the minus sign that an option is typed
// with. "--seed" is therefore looked for as "\-\-seed".
std::string WithRoffDashes(std::string_view text) {
  std::string roff;
  for (const char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

TEST(ManPage, TheBuiltPageNamesEveryOptionAndHoldsTheReadmesSections) {
  std::ifstream file(MOONBARR_MAN_PAGE);
  std::stringstream text;
  text << file.rdbuf();
  const std::string page = text.str();
  // A file that could not be opened leaves the stream failed, and reading its buffer does not
  // reset that, so the check still works after the read.
  ASSERT_TRUE(file) << MOONBARR_MAN_PAGE;
  for (const Option& option : Options()) {
    // The .TP request and the font change right after the name make this match an entry's own
    // heading, not a mention in the text or a longer option that begins alike.
    EXPECT_NE(page.find(".TP\n\\fB" + WithRoffDashes(option.name) + "\\fR"), std::string::npos)
        << option.name;
  }
  for (const char* part :
       {".SH NAME\nmoonbarr \\- ", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n.PP\n", ".SH KEYS\n.TP\n",
        ".TP\n\\fBEsc\\fR\n", ".SH FILES\n.TP\n", ".SH \"EXIT STATUS\"\n.TP\n", ".TP\n\\fB3\\fR\n",
        ".SH \"SEE ALSO\"\n.TP\n\\fI/"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

TEST(ManPage, TheReadmesMarkdownBecomesRoffThatCannotMisfire) {
  const std::string readme =
      "# Moonbarr\n\n## The game\n\nA duel\nby night.\n\n.Not a request\n\n"
      "### Keys\n\n| Key | Does |\n|---|---|\n| `--x` | a \\ b |\n| Esc | `-e` |\n\n"
      "## Other\n\nleft out\n\n### Files\n\n- one\n  two\n- 'three\n\n"
      "```\n.code -x\n## not a heading\n```\n\n### Exit status\n\nSee [the docs](docs/x.md).\n";
  std::string error;
  const auto page = ManPage(readme, "9.9", {}, error);
  ASSERT_TRUE(page) << error;
  // Roff takes a line that starts with a dot or an apostrophe as a request, so such text must get
  // "\&" in front, inside a code block too, and a backslash becomes "\e". The words "S and a
  // digit" are not in the README above; ManPage adds them to the description.
  for (const char* part : {
           ".TH MOONBARR 6 \"\" \"moonbarr 9.9\" \"Games\"\n",
           ".SH DESCRIPTION\n.PP\nA duel by night.\n.PP\n\\&.Not a request\n.PP\nS and a digit",
           ".SH KEYS\n.TP\n\\fB\\-\\-x\\fR\na \\e b\n.TP\n\\fBEsc\\fR\n\\fB\\-e\\fR\n.SH FILES\n",
           ".IP \\(bu 2\none two\n.IP \\(bu 2\n\\&'three\n",
           ".PP\n.nf\n\\&.code \\-x\n## not a heading\n.fi\n.SH \"EXIT STATUS\"\n",
           "\n.PP\nSee the docs.\n",
       }) {
    EXPECT_NE(page->find(part), std::string::npos) << part << "\nin\n" << *page;
  }
  EXPECT_EQ(page->find("left out"), std::string::npos);

  // A README without one of the needed sections gives no page.
  EXPECT_FALSE(ManPage("## The game\n\nA duel.\n\n## Keys\n\n## Exit status\n", "1", {}, error));
  EXPECT_EQ(error, "the README has no section headed 'Files'");
}

TEST(ManPage, SeeAlsoNamesTheInstalledDocumentsWhereTheyAreInstalledAndTheManualPages) {
  const std::string readme =
      "## The game\n\nHow: [docs/net.md](docs/net.md), [the guide](docs/net.md), "
      "[docs/dev.md](docs/dev.md).\n\n## Keys\n\n## Files\n\n## Exit status\n\n"
      "## More\n\n- `./run.sh test` runs the tests.\n- [docs/dev.md](docs/dev.md): for "
      "developers.\n- [docs/net.md](docs/net.md): playing over\n  the network.\n"
      "- `m-relay(8)`: the relay's page.\n";
  // Pairs a path in the README with the place where that document is installed. docs/dev.md is not
  // listed, so its link is reduced to its text and it gets no entry under SEE ALSO.
  const std::vector<InstalledDocument> documents = {
      {"README.md", "/usr/share/doc/m/README.md.gz"},
      {"docs/net.md", "/usr/share/doc/m-1/net.md.gz"}};
  std::string error;
  const auto page = ManPage(readme, "1", documents, error);
  ASSERT_TRUE(page) << error;
  for (const char* part : {
           "How: \\fI/usr/share/doc/m\\-1/net.md.gz\\fR, the guide "
           "(\\fI/usr/share/doc/m\\-1/net.md.gz\\fR), docs/dev.md.\n",
           ".SH \"SEE ALSO\"\n.TP\n\\fI/usr/share/doc/m/README.md.gz\\fR\n",
           // An item's continued lines are part of what it says.
           ".TP\n\\fI/usr/share/doc/m\\-1/net.md.gz\\fR\nplaying over the network.\n",
           ".TP\n.BR m\\-relay (8)\nthe relay's page.\n",
       }) {
    EXPECT_NE(page->find(part), std::string::npos) << part << "\nin\n" << *page;
  }
  // Documents that are not installed are left out.
  EXPECT_EQ(page->find("developers"), std::string::npos) << *page;
}

}  // namespace
}  // namespace moonbarr
