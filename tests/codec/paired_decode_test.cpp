#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "codec/bit_file.h"
#include "codec/coding_loops.h"
#include "codec/count_table.h"
#include "codec/decode_table.h"
#include "codec/huffman_codec.h"
#include "codec/huffman_tree.h"
#include "codec_test_support.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// Words with spaces and line ends: short codes, several bytes to a lookup.
Bytes Words(std::size_t n) {
  std::mt19937 rng(21);
  const char* words[] = {"the ", "of ", "and ", "stream ", "code ", "a ", "tree\n", "bits, "};
  Bytes out;
  while (out.size() < n) {
    const char* w = words[std::countr_zero(rng() | 0x80u)];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

// Zeros with a few other bytes: codes of one bit, and long codes past the lookup.
Bytes MostlyZeros(std::size_t n) {
  std::mt19937 rng(22);
  Bytes out(n);
  for (auto& b : out) b = rng() % 32 == 0 ? static_cast<std::uint8_t>(rng()) : 0;
  return out;
}

struct Stream {
  Bytes bytes;
  std::size_t codeStart = 0;  // the first byte after the count table
  HuffmanTree tree;
};

Stream Compressed(const Bytes& plain) {
  TestDirectory dir;
  const std::string source = dir.writeFile("plain", plain);
  const std::string target = dir.join("stream");
  EXPECT_EQ(CompressFile(source, target), CodecResult::Done);
  Bytes bytes = TestDirectory::readFile(target);
  BitFile file(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  HuffmanTree tree(ReadCountTable(file));
  std::size_t rest = 0;
  while (file.getByte() >= 0) ++rest;
  const std::size_t codeStart = bytes.size() - rest;
  return {std::move(bytes), codeStart, std::move(tree)};
}

// A state reading from any bit of the block, as a refill leaves one.
DecodeState StateAt(const Bytes& block, std::size_t length, std::size_t bit) {
  const std::size_t byte = bit / 8;
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = word << 8 | block[byte + static_cast<std::size_t>(i)];
  return {block.data(), byte + 7, length, word << (bit % 8),
          static_cast<std::int64_t>(56 - bit % 8)};
}

std::uint64_t BitOf(const DecodeState& s) {
  return s.position * 8 - static_cast<std::uint64_t>(s.avail);
}

struct Decoded {
  Bytes bytes;
  DecodeStop stop = DecodeStop::Full;
  std::uint64_t bit = 0;     // reached
  std::uint64_t joined = 0;  // bytes the second chain gave
};

// Calls into rooms of the same size from one state until the block or the stream ends. Where
// a call stops short of a full room, one round into a room of its own stands for the careful
// path, the same for both.
Decoded DecodeFrom(const DecodeTable& table, const Bytes& block, std::size_t length,
                   std::size_t bit, std::size_t room, bool paired) {
  constexpr std::size_t kRound = kLookupsPerRefill * DecodeTable::kMaxBytes;
  DecodeState state = StateAt(block, length, bit);
  Bytes out(room + 2 * kRound + 8), scratch(kPairScratchSize + 8);
  Decoded d;
  for (int call = 0; call < 2000 && d.stop != DecodeStop::EndOfStream; ++call) {
    std::size_t n =
        paired ? DecodeBytesPaired(table, state, out.data(), 0, room, scratch.data(), d.stop)
               : DecodeBytes(table, state, out.data(), 0, room, d.stop);
    EXPECT_LE(n, room + DecodeTable::kMaxBytes - 1);
    if (d.stop == DecodeStop::Careful) {
      if (length - state.position < 8) {
        d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        break;  // the end of the block
      }
      n = DecodeBytes(table, state, out.data(), n, n + kRound, d.stop);
    }
    d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  }
  d.bit = BitOf(state);
  d.joined = state.joined;
  return d;
}

// One chain and two give the same bytes. Each stops where its rounds leave it near the end of
// the block (the careful path goes on from there), but at the end of the stream both stop at
// the same bit with the same bytes.
std::uint64_t CompareChains(const DecodeTable& table, const Bytes& block, std::size_t length,
                            std::size_t bit, std::size_t room) {
  const Decoded one = DecodeFrom(table, block, length, bit, room, false);
  const Decoded two = DecodeFrom(table, block, length, bit, room, true);
  const std::size_t common = std::min(one.bytes.size(), two.bytes.size());
  EXPECT_TRUE(std::equal(one.bytes.begin(), one.bytes.begin() + static_cast<std::ptrdiff_t>(common),
                         two.bytes.begin()));
  EXPECT_EQ(one.stop == DecodeStop::EndOfStream, two.stop == DecodeStop::EndOfStream);
  EXPECT_LE(std::max(one.bytes.size(), two.bytes.size()) - common,
            kLookupsPerRefill * DecodeTable::kMaxBytes);
  if (one.bytes.size() == two.bytes.size()) {
    EXPECT_EQ(one.bit, two.bit);
  }
  if (one.stop == DecodeStop::EndOfStream) {
    EXPECT_EQ(one.bytes.size(), two.bytes.size());
  }
  return two.joined;
}

class PairedDecode : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseGenericCodingLoops(GetParam()); }
  void TearDown() override { UseGenericCodingLoops(false); }
};

// Streams of the codec from their first code, from bits within them that begin no code, in
// rooms below and above the least worth two chains, in whole and cut blocks; and bytes that
// are no stream at all (damage), read through the tables of real streams.
TEST_P(PairedDecode, TwoChainsDecodeWhatOneDoes) {
  const Stream words = Compressed(Words(400'000));
  const Stream zeros = Compressed(MostlyZeros(400'000));
  const Stream random = Compressed(RandomBytes(200'000, 23));
  const Bytes noise = RandomBytes(300'000, 24);
  struct Case {
    const char* name;
    const Bytes& block;
    const HuffmanTree& tree;
    std::size_t codeStart;
    bool joins;  // the second chain must give bytes somewhere
  };
  const Case cases[] = {
      {"words", words.bytes, words.tree, words.codeStart, true},
      {"zeros", zeros.bytes, zeros.tree, zeros.codeStart, true},
      {"random", random.bytes, random.tree, random.codeStart, true},
      {"noise read as words", noise, words.tree, 0, false},
      {"noise read as zeros", noise, zeros.tree, 0, false},
  };
  std::mt19937 rng(25);
  for (const Case& c : cases) {
    for (unsigned bits : {DecodeTable::kMaxLookupBits, 9u, 4u}) {
      const DecodeTable table(c.tree, bits);
      std::uint64_t joined = 0;
      for (std::size_t room :
           {kPairFrom - 1, kPairFrom + 100, std::size_t{65536}, std::size_t{300'000}}) {
        for (std::size_t length : {c.block.size(), c.block.size() / 3, c.codeStart + 5000}) {
          std::vector<std::size_t> starts = {c.codeStart * 8, c.codeStart * 8 + 5};
          for (int i = 0; i < 3; ++i)
            starts.push_back(c.codeStart * 8 + rng() % ((length - c.codeStart - 8) * 8));
          for (std::size_t bit : starts) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits, room " +
                         std::to_string(room) + ", block " + std::to_string(length) +
                         ", from bit " + std::to_string(bit));
            joined += CompareChains(table, c.block, length, bit, room);
            if (HasFailure()) return;
          }
        }
      }
      if (c.joins && bits == DecodeTable::kMaxLookupBits) {
        EXPECT_GT(joined, 0u) << c.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, PairedDecode, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Generic" : "Native");
});

}  // namespace
}  // namespace pavek::test
