#include "codec/decode_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "codec/bit_file.h"
#include "codec/code_table.h"
#include "codec/coding_loops.h"
#include "codec/count_table.h"
#include "codec/huffman_codec.h"
#include "codec/huffman_tree.h"
#include "codec_test_support.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// Sources whose codes are short (several bytes to a lookup), long (codes past the lookup,
// walked bit by bit) and near 8 bits.
struct Source {
  const char* name;
  Bytes bytes;
};

void PrintTo(const Source& s, std::ostream* os) {
  *os << s.name;
}

Bytes MostlyZeros(std::size_t n) {
  std::mt19937 rng(11);
  Bytes out(n);
  for (auto& b : out) b = rng() % 16 == 0 ? static_cast<std::uint8_t>(rng()) : 0;
  return out;
}

Bytes Geometric(std::size_t n) {
  std::mt19937 rng(12);
  Bytes out(n);
  for (auto& b : out) {
    b = static_cast<std::uint8_t>(std::countr_zero(rng() | 0x8000'0000u) * 8 + rng() % 8);
  }
  return out;
}

std::vector<Source> Sources() {
  return {{"MostlyZeros", MostlyZeros(300'000)},
          {"Geometric", Geometric(300'000)},
          {"Random", RandomBytes(300'000, 13)}};
}

class DecodeTableSizes : public testing::TestWithParam<Source> {};

// Every lookup size, and rooms from one byte to a whole block, give back the same bytes: the
// fast loop, its refills and the careful path at the ends of blocks and of the room agree.
TEST_P(DecodeTableSizes, EverySizeAndRoomDecodesTheSameBytes) {
  TestDirectory dir;
  const Bytes& source = GetParam().bytes;
  const std::string plain = dir.writeFile("plain", source);
  const std::string stream = dir.join("stream");
  ASSERT_EQ(CompressFile(plain, stream), CodecResult::Done);

  for (unsigned bits = 1; bits <= DecodeTable::kMaxLookupBits; ++bits) {
    for (std::size_t room :
         {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{65536}}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, room " + std::to_string(room));
      auto file = OpenBitFileForReading(stream);
      const HuffmanTree tree(ReadCountTable(*file));
      const DecodeTable table(tree, bits);
      Bytes out;
      Bytes buffer(room + 8);
      bool ended = false;
      while (!ended && out.size() <= source.size()) {
        const std::size_t n = file->getSymbols(table, buffer.data(), room, ended);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      }
      ASSERT_TRUE(out == source);
    }
  }
}

// The pair table joins two codes per lookup when coding large sources; the stream must not
// change by it.
TEST_P(DecodeTableSizes, PairTableCodesTheSameBits) {
  const Bytes& source = GetParam().bytes;
  ByteCounts counts{};
  for (auto b : source) ++counts[b];
  const HuffmanTree tree(ScaleCounts(counts));
  CodeTable singles(tree);
  CodeTable pairs(tree);
  pairs.addPairTable();
  if (pairs.maxLength() > CodeTable::kMaxPairedLength) {
    EXPECT_EQ(pairs.pairs(), nullptr);
    return;
  }
  ASSERT_NE(pairs.pairs(), nullptr);
  Bytes a(source.size() * 4 + 16), b(source.size() * 4 + 16);
  CodeState sa, sb;
  // An odd start leaves a byte for the single-code loop, and bits pending between calls.
  std::uint8_t* ea = CodeBytes(source.data(), source.data() + 3, singles, a.data(), sa);
  ea = CodeBytes(source.data() + 3, source.data() + source.size(), singles, ea, sa);
  std::uint8_t* eb = CodeBytes(source.data(), source.data() + 3, pairs, b.data(), sb);
  eb = CodeBytes(source.data() + 3, source.data() + source.size(), pairs, eb, sb);
  ASSERT_EQ(ea - a.data(), eb - b.data());
  EXPECT_TRUE(std::equal(a.data(), ea, b.data()));
  EXPECT_EQ(sa.acc, sb.acc);
  EXPECT_EQ(sa.pending, sb.pending);
  EXPECT_EQ(sa.seen & CodeTable::kAbsent, 0u);
  EXPECT_EQ(sb.seen & CodeTable::kAbsent, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodeTableSizes, testing::ValuesIn(Sources()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairTable, AByteWithoutCodeShows) {
  ScaledCounts onlyA{};
  onlyA['a'] = 3;
  onlyA['b'] = 1;
  CodeTable codes{HuffmanTree(onlyA)};
  codes.addPairTable();
  ASSERT_NE(codes.pairs(), nullptr);
  const Bytes bytes = {'a', 'b', 'a', 'a', 'b', 'c', 'a', 'a'};
  Bytes out(64);
  CodeState state;
  CodeBytes(bytes.data(), bytes.data() + bytes.size(), codes, out.data(), state);
  EXPECT_NE(state.seen & CodeTable::kAbsent, 0u);
}

}  // namespace
}  // namespace pavek::test
