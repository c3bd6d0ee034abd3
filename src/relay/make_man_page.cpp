// Writes the relay's manual page at build time: moonbarr_relay_make_man_page VERSION OUTPUT.
#include <fstream>
#include <iostream>

#include "relay/relay_options.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: moonbarr_relay_make_man_page VERSION OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << moonbarr::RelayManPage(argv[1]) << std::flush;
  if (!out) {
    std::cerr << "moonbarr_relay_make_man_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
