// Deflate (RFC 1951) in a zlib stream (RFC 1950), for the pictures' PNG files: plain C++,
// for the browser build too, which has no zlib.
#pragma once

#include <cstdint>
#include <vector>

namespace moonbarr {

// The data compressed in one deflate block: literal bytes and copies of what came before,
// sent with codes fitted to them, or with deflate's fixed codes where those take fewer bits.
std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data);

// The bit length of each symbol's code, for symbols seen these many times (0: never, and no
// code), none longer than longest: Huffman's lengths, for the counts evened out (halved, never
// to 0) until they fit. At least two symbols get a code, so that the code is complete. Ties
// are broken by the symbol, so that every build makes the same code.
std::vector<int> CodeLengths(std::vector<std::uint32_t> counts, int longest);

}  // namespace moonbarr
