// Whether two PNG files hold the same picture: the same pixels, palette and transparency,
// however each is compressed. For scripts/update-golden.sh, which keeps a committed picture
// that the program still makes.
// Usage: same_picture A.png B.png   (status 0: the same; 1: not, or one cannot be read)
#include <cstdio>

#include "support/png_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: same_picture A.png B.png\n", stderr);
    return 2;
  }
  std::string why;
  const auto a = moonbarr::test::ReadPng(argv[1], why);
  const auto b = a ? moonbarr::test::ReadPng(argv[2], why) : std::nullopt;
  if (!a || !b) {
    std::fprintf(stderr, "same_picture: %s\n", why.c_str());
    return 1;
  }
  return *a == *b ? 0 : 1;
}
