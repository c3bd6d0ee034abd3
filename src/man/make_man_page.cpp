// Writes the manual page at build time: make_man_page README VERSION OUTPUT.
#include <fstream>
#include <iostream>
#include <sstream>

#include "hosting/man_page.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_man_page README VERSION OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream readme;
  readme << in.rdbuf();
  if (!in) {
    std::cerr << "make_man_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string error;
  const auto page = moonbarr::ManPage(readme.str(), argv[2], error);
  if (!page) {
    std::cerr << "make_man_page: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << *page << std::flush;
  if (!out) {
    std::cerr << "make_man_page: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
