#include "deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace moonbarr {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Made(std::size_t size, const std::function<int(std::size_t)>& byte) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(byte(i));
  return data;
}

// zlib, the reference inflater: the data back, or what zlib says is wrong.
std::string Inflated(const Bytes& stream, Bytes& data, std::size_t size) {
  data.assign(size + 1, 0);
  uLongf length = static_cast<uLongf>(data.size());
  const int result = uncompress(data.data(), &length, stream.data(), stream.size());
  data.resize(length);
  return result == Z_OK ? "" : std::to_string(result);
}

// The kind of deflate's first block: 1 with the fixed codes, 2 with codes of its own.
int BlockKind(const Bytes& stream) {
  return stream.at(2) >> 1 & 3;
}

// Both kinds of block among them: a few bytes take the fixed codes, a screen codes of its own.
TEST(Deflate, ZlibInflatesEveryStreamToItsData) {
  std::uint32_t noise = 7;
  const auto next = [&] { return (noise = noise * 1103515245 + 12345) >> 16; };
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {42}},
      {"a run far longer than a copy", Bytes(100'000, 7)},
      {"every byte value, over and over",
       Made(70'000, [](std::size_t i) { return static_cast<int>(i % 256); })},
      {"noise of every byte value", Made(5'000, [&](std::size_t) { return next() & 255; })},
      {"a row repeated with changes, copies from up to the window and beyond",
       Made(200'000,
            [&](std::size_t i) { return i % 40'000 < 39'990 ? i % 641 % 16 : next() & 15; })},
      {"short runs of the few colours of a screen",
       Made(300'000, [&](std::size_t i) { return i / (1 + next() % 5) % 16; })},
  };
  std::set<int> kinds;
  for (const auto& c : cases) {
    const Bytes stream = ZlibStream(c.data);
    Bytes back;
    EXPECT_EQ(Inflated(stream, back, c.data.size()), "") << c.what;
    EXPECT_EQ(back, c.data) << c.what;
    kinds.insert(BlockKind(stream));
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2}));
}

// The Kraft sum of the lengths, in units of 2^-longest: a complete code sums to 2^longest.
std::uint64_t Kraft(const std::vector<int>& lengths, int longest) {
  std::uint64_t sum = 0;
  for (const int length : lengths) {
    if (length > 0) sum += std::uint64_t{1} << (longest - length);
  }
  return sum;
}

TEST(Deflate, CodeLengthsMakeCompleteCodesNoLongerThanAllowed) {
  std::vector<std::uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (std::size_t i = 2; i < fibonacci.size(); ++i)
    fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  const struct {
    const char* what;
    std::vector<std::uint32_t> counts;
    int longest;
  } cases[] = {
      {"counts whose Huffman code is 29 bits deep", fibonacci, 15},
      {"the same under the code lengths' own limit", fibonacci, 7},
      {"a single symbol in use", {0, 0, 9, 0}, 15},
      {"none in use", {0, 0, 0}, 7},
      {"all alike", std::vector<std::uint32_t>(286, 5), 15},
  };
  for (const auto& c : cases) {
    const std::vector<int> lengths = CodeLengths(c.counts, c.longest);
    ASSERT_EQ(lengths.size(), c.counts.size()) << c.what;
    EXPECT_EQ(Kraft(lengths, c.longest), std::uint64_t{1} << c.longest) << c.what;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.longest) << c.what;
      if (c.counts[s] > 0) {
        EXPECT_GT(lengths[s], 0) << c.what << ": symbol " << s;
      }
    }
  }
  // Within the limit, Huffman's own lengths: the commoner symbol never has the longer code.
  EXPECT_EQ(CodeLengths({1, 1, 2, 4, 0}, 15), (std::vector<int>{3, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace moonbarr
