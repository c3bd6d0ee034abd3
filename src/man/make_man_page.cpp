// Writes the manual page at build time:
//   make_man_page README VERSION OUTPUT [SOURCE=INSTALLED]...
// each SOURCE=INSTALLED a document of the tree and where it is installed.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "hosting/man_page.h"

int main(int argc, char** argv) {
  bool usable = argc >= 4;
  std::vector<moonbarr::InstalledDocument> documents;
  // The first argument without '=' ends the loop. Its pair is still pushed, both halves holding
  // the whole text because npos + 1 wraps to 0, but the usage exit then drops the list.
  for (int i = 4; usable && i < argc; ++i) {
    const std::string_view document = argv[i];
    // The first '=' divides the pair, so "a=b=c" gives the source "a" and the installed name
    // "b=c".
    const auto equals = document.find('=');
    usable = equals != std::string_view::npos;
    documents.push_back(
        {std::string(document.substr(0, equals)), std::string(document.substr(equals + 1))});
  }
  if (!usable) {
    std::cerr << "usage: make_man_page README VERSION OUTPUT [SOURCE=INSTALLED]...\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream readme;
  readme << in.rdbuf();
  // An empty README gets past this test: inserting no characters marks readme as failed, not in.
  if (!in) {
    std::cerr << "make_man_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string error;
  const auto page = moonbarr::ManPage(readme.str(), argv[2], documents, error);
  if (!page) {
    std::cerr << "make_man_page: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  // The flush comes before the test of out, so a write that fails late, as on a full disk, still
  // ends in exit status 1.
  out << *page << std::flush;
  if (!out) {
    std::cerr << "make_man_page: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
