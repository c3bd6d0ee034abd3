#include "deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace moonbarr {

namespace {

using Bytes = std::vector<std::uint8_t>;

// How hard the encoder looks for an earlier copy of what comes next: at most this many
// earlier places where the same three bytes began are compared, nearest first.
constexpr int kSearchDepth = 32;

constexpr std::size_t kWindow = 32768;  // how far back a copy may reach
constexpr std::size_t kShortestCopy = 3;
constexpr std::size_t kLongestCopy = 258;
constexpr int kLongestCode = 15;       // bits of a literal, length or distance code
constexpr int kLongestLengthCode = 7;  // bits of a code of the code lengths
constexpr int kEndOfBlock = 256;

// A literal byte (distance 0, the byte in length) or a copy of length bytes from distance
// bytes back.
struct Piece {
  std::uint16_t length = 0;
  std::uint16_t distance = 0;
};

// How many bytes from a and b on are alike, at most most: eight at a time where the machine
// keeps the first of them in the low byte of a word.
std::size_t Alike(const std::uint8_t* a, const std::uint8_t* b, std::size_t most) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= most; n += 8) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// The data as literals and copies: at each place the longest copy found among the earlier
// places where the same three bytes began, which are chained newest first. The pieces are
// good until the next call on the same thread.
const std::vector<Piece>& Pieces(const Bytes& data) {
  constexpr int kHashBits = 15;
  // The tables and the pieces are kept from call to call on each thread: a run writes a
  // picture at every key wait, and fresh memory for each took longer than the work on it.
  thread_local std::vector<std::int32_t> newest;
  thread_local std::vector<std::int32_t> earlier;
  thread_local std::vector<Piece> pieces;
  newest.assign(std::size_t{1} << kHashBits, -1);
  // The place before each with the same key, for the places a copy may reach back to: a ring
  // of the window's size, as no place further back is looked at.
  earlier.assign(kWindow, -1);
  const auto hash = [&](std::size_t i) {
    const std::uint32_t three = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
    return (three * 2654435761U) >> (32 - kHashBits);
  };
  // Notes the places from..to-1 where three bytes begin.
  const std::size_t lastThree = data.size() - std::min(data.size(), kShortestCopy - 1);
  const auto remember = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < std::min(to, lastThree); ++i) {
      const std::uint32_t key = hash(i);
      earlier[i % kWindow] = newest[key];
      newest[key] = static_cast<std::int32_t>(i);
    }
  };
  pieces.clear();
  for (std::size_t i = 0; i < data.size();) {
    std::size_t best = 0;
    std::size_t bestDistance = 0;
    if (i + kShortestCopy <= data.size()) {
      const std::size_t most = std::min(kLongestCopy, data.size() - i);
      int tries = kSearchDepth;
      for (std::int32_t at = newest[hash(i)];
           at >= 0 && i - static_cast<std::size_t>(at) <= kWindow && tries-- > 0;
           at = earlier[static_cast<std::size_t>(at) % kWindow]) {
        const std::size_t from = static_cast<std::size_t>(at);
        if (data[from + best] != data[i + best]) continue;
        const std::size_t length = Alike(&data[from], &data[i], most);
        if (length > best) {
          best = length;
          bestDistance = i - from;
          if (best == most) break;
        }
      }
    }
    if (best >= kShortestCopy) {
      pieces.push_back(
          {static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(bestDistance)});
      // Inside a run of one byte only its last places are worth finding again: the run itself
      // is found one byte back.
      remember(bestDistance == 1 ? i + best - kShortestCopy : i, i + best);
      i += best;
    } else {
      pieces.push_back({data[i], 0});
      remember(i, i + 1);
      ++i;
    }
  }
  return pieces;
}

// Deflate's length symbols (257 on) and distance codes: the first value each stands for and
// the extra bits that say which.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Which entry of a table of first values holds the value.
template <std::size_t N>
int SlotOf(const std::array<int, N>& base, int value) {
  return static_cast<int>(std::upper_bound(base.begin(), base.end(), value) - base.begin()) - 1;
}

}  // namespace

std::vector<int> CodeLengths(std::vector<std::uint32_t> counts, int longest) {
  // At least two symbols get a code, so that the code is complete.
  auto used =
      counts.size() - static_cast<std::size_t>(std::count(counts.begin(), counts.end(), 0U));
  for (std::size_t s = 0; used < 2; ++s) {
    if (counts[s] == 0) {
      counts[s] = 1;
      ++used;
    }
  }
  std::vector<int> lengths(counts.size(), 0);
  for (;;) {
    // The symbols in use, fewest first, then Huffman's merging of the two lightest nodes with
    // two queues: the symbols in that order and the merged nodes, which come out in order of
    // weight. Node n < used is the symbol bySymbol[n]; each merged node comes after its two.
    std::vector<std::size_t> bySymbol;
    for (std::size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] > 0) bySymbol.push_back(s);
    }
    // (An insertion sort: a few hundred symbols, and little code for the page.)
    for (std::size_t n = 1; n < used; ++n) {
      for (std::size_t m = n; m > 0 && counts[bySymbol[m]] < counts[bySymbol[m - 1]]; --m) {
        std::swap(bySymbol[m], bySymbol[m - 1]);
      }
    }
    std::vector<std::uint64_t> weight(2 * used - 1);
    std::vector<std::size_t> parent(2 * used - 1);
    for (std::size_t n = 0; n < used; ++n) weight[n] = counts[bySymbol[n]];
    std::size_t leaf = 0;
    std::size_t merged = used;
    const auto lightest = [&](std::size_t made) {
      return leaf < used && (merged == made || weight[leaf] <= weight[merged]) ? leaf++ : merged++;
    };
    for (std::size_t made = used; made < weight.size(); ++made) {
      const std::size_t a = lightest(made);
      const std::size_t b = lightest(made);
      weight[made] = weight[a] + weight[b];
      parent[a] = parent[b] = made;
    }
    // The depths follow from the root, the last node, down.
    std::vector<int> depth(weight.size(), 0);
    for (std::size_t n = weight.size() - 1; n-- > 0;) depth[n] = depth[parent[n]] + 1;
    int deepest = 0;
    for (std::size_t n = 0; n < used; ++n) {
      lengths[bySymbol[n]] = depth[n];
      deepest = std::max(deepest, depth[n]);
    }
    if (deepest <= longest) return lengths;
    for (std::uint32_t& count : counts) count = count == 0 ? 0 : count / 2 + 1;
  }
}

namespace {

// Writes the bits of a deflate stream, least significant first.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {
    buffer_ |= static_cast<std::uint64_t>(bits) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ -= 8;
    }
  }
  void Flush() {
    if (used_ > 0) Put(0, 8 - used_);
  }

 private:
  Bytes& out_;
  std::uint64_t buffer_ = 0;
  int used_ = 0;
};

// A prefix code given by its lengths, with deflate's canonical codes.
class Code {
 public:
  explicit Code(std::vector<int> lengths) : lengths_(std::move(lengths)), codes_(lengths_.size()) {
    std::array<std::uint32_t, kLongestCode + 2> perLength{};
    for (const int length : lengths_) ++perLength[static_cast<std::size_t>(length)];
    perLength[0] = 0;
    std::array<std::uint32_t, kLongestCode + 2> next{};
    for (std::size_t bits = 1; bits < next.size(); ++bits)
      next[bits] = (next[bits - 1] + perLength[bits - 1]) << 1;
    // A code goes most significant bit first: each is kept reversed, as it is written.
    for (std::size_t s = 0; s < lengths_.size(); ++s) {
      const int length = lengths_[s];
      if (length == 0) continue;
      const std::uint32_t code = next[static_cast<std::size_t>(length)]++;
      for (int i = 0; i < length; ++i) codes_[s] |= ((code >> i) & 1U) << (length - 1 - i);
    }
  }
  void Put(BitWriter& bits, int symbol) const {
    bits.Put(codes_[static_cast<std::size_t>(symbol)], lengths_[static_cast<std::size_t>(symbol)]);
  }
  int Length(int symbol) const { return lengths_[static_cast<std::size_t>(symbol)]; }
  // The bits of these counts of symbols in this code.
  std::size_t Cost(const std::vector<std::uint32_t>& counts) const {
    std::size_t cost = 0;
    for (std::size_t s = 0; s < counts.size(); ++s)
      cost += counts[s] * static_cast<std::size_t>(lengths_[s]);
    return cost;
  }

 private:
  std::vector<int> lengths_;
  std::vector<std::uint32_t> codes_;
};

// Deflate's fixed codes.
Code FixedLiterals() {
  std::vector<int> lengths(288, 8);
  std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
  std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
  return Code(lengths);
}
Code FixedDistances() {
  return Code(std::vector<int>(30, 5));
}

// A symbol of the code lengths' own alphabet: a length 0..15, or a repeat (16: the length
// before, 3..6 times; 17: zero 3..10 times; 18: zero 11..138 times) with its extra bits.
struct LengthSymbol {
  int symbol = 0;
  std::uint32_t extra = 0;
  int extraBits = 0;
};

std::vector<LengthSymbol> LengthSymbols(const std::vector<int>& lengths) {
  std::vector<LengthSymbol> symbols;
  for (std::size_t i = 0; i < lengths.size();) {
    const int length = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == length) ++run;
    i += run;
    if (length == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        symbols.push_back(
            {18, static_cast<std::uint32_t>(std::min<std::size_t>(run, 138) - 11), 7});
      if (run >= 3) {
        symbols.push_back({17, static_cast<std::uint32_t>(run - 3), 3});
        run = 0;
      }
    } else {
      symbols.push_back({length, 0, 0});
      for (--run; run >= 3; run -= std::min<std::size_t>(run, 6))
        symbols.push_back({16, static_cast<std::uint32_t>(std::min<std::size_t>(run, 6) - 3), 2});
    }
    for (; run > 0; --run) symbols.push_back({length, 0, 0});
  }
  return symbols;
}

// The order in which a dynamic block gives the code lengths' code.
constexpr std::array<int, 19> kLengthCodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// How many entries of the lengths a block must send: all up to the last used, at least so
// many.
std::size_t Sent(const std::vector<int>& lengths, std::size_t least) {
  std::size_t count = lengths.size();
  while (count > least && lengths[count - 1] == 0) --count;
  return count;
}

}  // namespace

std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data) {
  const std::vector<Piece>& pieces = Pieces(data);
  std::vector<std::uint32_t> literalCounts(286, 0);
  std::vector<std::uint32_t> distanceCounts(30, 0);
  for (const Piece& piece : pieces) {
    if (piece.distance == 0) {
      ++literalCounts[piece.length];
    } else {
      ++literalCounts[static_cast<std::size_t>(257 + SlotOf(kLengthBase, piece.length))];
      ++distanceCounts[static_cast<std::size_t>(SlotOf(kDistanceBase, piece.distance))];
    }
  }
  ++literalCounts[kEndOfBlock];

  const Code fixedLiterals = FixedLiterals();
  const Code fixedDistances = FixedDistances();
  const std::vector<int> literalLengths = CodeLengths(literalCounts, kLongestCode);
  const std::vector<int> distanceLengths = CodeLengths(distanceCounts, kLongestCode);
  const Code fittedLiterals(literalLengths);
  const Code fittedDistances(distanceLengths);
  const std::size_t literalsSent = Sent(literalLengths, 257);
  const std::size_t distancesSent = Sent(distanceLengths, 1);
  std::vector<int> allLengths(literalLengths.begin(),
                              literalLengths.begin() + static_cast<std::ptrdiff_t>(literalsSent));
  allLengths.insert(allLengths.end(), distanceLengths.begin(),
                    distanceLengths.begin() + static_cast<std::ptrdiff_t>(distancesSent));
  const std::vector<LengthSymbol> lengthSymbols = LengthSymbols(allLengths);
  std::vector<std::uint32_t> lengthCounts(19, 0);
  for (const LengthSymbol& s : lengthSymbols) ++lengthCounts[static_cast<std::size_t>(s.symbol)];
  std::vector<int> lengthLengths = CodeLengths(lengthCounts, kLongestLengthCode);
  const Code lengthCode(lengthLengths);
  std::vector<int> lengthLengthsInOrder;
  for (const int symbol : kLengthCodeOrder)
    lengthLengthsInOrder.push_back(lengthLengths[static_cast<std::size_t>(symbol)]);
  const std::size_t lengthLengthsSent = Sent(lengthLengthsInOrder, 4);

  std::size_t header = 5 + 5 + 4 + 3 * lengthLengthsSent;
  for (const LengthSymbol& s : lengthSymbols)
    header += static_cast<std::size_t>(lengthCode.Length(s.symbol) + s.extraBits);
  const bool fitted =
      header + fittedLiterals.Cost(literalCounts) + fittedDistances.Cost(distanceCounts) <
      fixedLiterals.Cost(literalCounts) + fixedDistances.Cost(distanceCounts);

  Bytes out = {0x78, 0x01};
  BitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(fitted ? 2 : 1, 2);
  if (fitted) {
    bits.Put(static_cast<std::uint32_t>(literalsSent - 257), 5);
    bits.Put(static_cast<std::uint32_t>(distancesSent - 1), 5);
    bits.Put(static_cast<std::uint32_t>(lengthLengthsSent - 4), 4);
    for (std::size_t i = 0; i < lengthLengthsSent; ++i)
      bits.Put(static_cast<std::uint32_t>(lengthLengthsInOrder[i]), 3);
    for (const LengthSymbol& s : lengthSymbols) {
      lengthCode.Put(bits, s.symbol);
      bits.Put(s.extra, s.extraBits);
    }
  }
  const Code& literals = fitted ? fittedLiterals : fixedLiterals;
  const Code& distances = fitted ? fittedDistances : fixedDistances;
  for (const Piece& piece : pieces) {
    if (piece.distance == 0) {
      literals.Put(bits, piece.length);
      continue;
    }
    const int length = SlotOf(kLengthBase, piece.length);
    literals.Put(bits, 257 + length);
    bits.Put(
        static_cast<std::uint32_t>(piece.length - kLengthBase[static_cast<std::size_t>(length)]),
        kLengthExtra[static_cast<std::size_t>(length)]);
    const int distance = SlotOf(kDistanceBase, piece.distance);
    distances.Put(bits, distance);
    bits.Put(static_cast<std::uint32_t>(piece.distance -
                                        kDistanceBase[static_cast<std::size_t>(distance)]),
             kDistanceExtra[static_cast<std::size_t>(distance)]);
  }
  literals.Put(bits, kEndOfBlock);
  bits.Flush();

  // Adler-32, reduced every 5552 bytes: as many as can be summed before b could overflow.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t start = 0; start < data.size(); start += 5552) {
    const std::size_t end = std::min(data.size(), start + 5552);
    for (std::size_t i = start; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  for (const std::uint32_t half : {b, a}) {
    out.push_back(static_cast<std::uint8_t>(half >> 8));
    out.push_back(static_cast<std::uint8_t>(half));
  }
  return out;
}

}  // namespace moonbarr
