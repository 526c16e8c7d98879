/*
 * Checks the whole Huffman codec, from count table to files, against streams worked out by hand
 * and by round trips. A stream is a table of scaled byte counts followed by the codes and an end
 * code; the tests rebuild the tree from the same counts to look at code lengths. Every route
 * (files, memory, opened files, byte sources, no target at all) must agree with the file-to-file
 * stream, with both the usual and the generic coding loops. The rest covers damaged streams,
 * failing opens and writes, progress reports, pumping and stopping.
 */
#include "codec/huffman_codec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "codec/bit_file.h"
#include "codec/code_table.h"
#include "codec/coding_loops.h"
#include "codec/count_table.h"
#include "codec/huffman_tree.h"
#include "codec/ratio_report.h"
#include "codec_test_support.h"
#include "platform/file_services.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// Leaves its input in the directory as "source", which the memory round trip reads again, and
// overwrites both files at each call. The optional outcome gives the caller the report text.
Bytes Compressed(const TestDirectory& dir, const Bytes& source, Outcome* outcome = nullptr) {
  const std::string in = dir.writeFile("source", source);
  const std::string out = dir.join("compressed");
  const Outcome o = Capture(
      [&](const CodecHooks& hooks) { EXPECT_EQ(CompressFile(in, out, hooks), CodecResult::Done); });
  EXPECT_EQ(o.error, "");
  if (outcome != nullptr) *outcome = o;
  return TestDirectory::readFile(out);
}

// Does not check the error itself, because damaged streams go through here too. What was written
// before a failure is still returned.
Bytes Expanded(const TestDirectory& dir, const Bytes& stream, Outcome* outcome = nullptr) {
  const std::string in = dir.writeFile("stream", stream);
  const std::string out = dir.join("expanded");
  const Outcome o = Capture([&](const CodecHooks& hooks) { ExpandFile(in, out, hooks); });
  if (outcome != nullptr) *outcome = o;
  return TestDirectory::readFile(out);
}

// Sources whose compressed streams were worked out by hand from the format.
struct GoldenCase {
  const char* name;
  Bytes source;
  Bytes stream;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The table is made of runs: first value, last value, one count for each value between them, and a
// 00 in place of a next run. A new run costs two bytes for its ends, so a gap of two zero counts
// is stored and one of three is not. Traced for "aaaa": 61 61 04 00, then a=1 four times and
// end=0, so 11110 padded to F0.
std::vector<GoldenCase> GoldenCases() {
  return {
      {"Empty", {}, Hex("00 00 01 00 80")},
      {"Abc", Text("abc"), Hex("61 63 01 01 01 00 1B")},
      {"Aaaa", Text("aaaa"), Hex("61 61 04 00 F0")},
      // Largest count 254 is stored as it is: x = 1, end = 0.
      {"MaxCount254", Repeat('x', 254), Concat({Hex("78 78 FE 00"), Repeat(0xFF, 31), Hex("FC")})},
      // 255 gives ratio 2: stored as 127.
      {"MaxCount255", Repeat('x', 255), Concat({Hex("78 78 7F 00"), Repeat(0xFF, 31), Hex("FE")})},
      // With ratio 2 a byte seen once keeps 1: b = 00, end = 01, a = 1.
      {"RareByteKeepsOne", Concat({Repeat('a', 255), Text("b")}),
       Concat({Hex("61 62 7F 01 00"), Repeat(0xFF, 31), Hex("FE 20")})},
      // Two zero counts stay inside the run: end = 00, 0A = 01, 0D = 1.
      {"GapOfTwoStaysInRun", Concat({Repeat(0x0A, 5), Repeat(0x0D, 7)}),
       Hex("0A 0D 05 00 00 07 00 55 7F 80")},
      // Three zero counts end it.
      {"GapOfThreeEndsRun", Concat({Repeat(0x0A, 5), Repeat(0x0E, 7)}),
       Hex("0A 0A 05 0E 0E 07 00 55 7F 80")},
  };
}

class GoldenStreams : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenStreams, CompressToTheByte) {
  TestDirectory dir;
  EXPECT_EQ(Compressed(dir, GetParam().source), GetParam().stream);
}

TEST_P(GoldenStreams, ExpandBack) {
  TestDirectory dir;
  Outcome outcome;
  EXPECT_EQ(Expanded(dir, GetParam().stream, &outcome), GetParam().source);
  EXPECT_EQ(outcome.error, "");
}

// Bytes already in memory, coded straight into the stream's memory: the same streams.
TEST_P(GoldenStreams, FromMemoryToTheByte) {
  std::vector<std::uint8_t> stream{9, 9};  // replaced, not appended to
  // The limit is exclusive: one above the length keeps the stream, while the length itself gives
  // Larger and must also empty the vector left full by this call.
  EXPECT_EQ(CompressMemoryToMemoryBelow(GetParam().source, GetParam().stream.size() + 1, stream),
            CodecResult::Done);
  EXPECT_EQ(stream, GetParam().stream);
  EXPECT_EQ(CompressMemoryToMemoryBelow(GetParam().source, GetParam().stream.size(), stream),
            CodecResult::Larger);
  EXPECT_TRUE(stream.empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenStreams, testing::ValuesIn(GoldenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountTable, EveryValuePresentGivesOneRunOf259Bytes) {
  TestDirectory dir;
  Bytes source(256);
  // Descending order makes the source differ from the table, which goes by byte value. A last
  // value of FF is also the edge where a byte-sized loop counter would wrap.
  for (int i = 0; i < 256; ++i) source[i] = static_cast<std::uint8_t>(255 - i);
  const Bytes stream = Compressed(dir, source);
  const Bytes table = Concat({Hex("00 FF"), Repeat(1, 256), Hex("00")});
  // Guards the range taken next: the 259 bytes of table must be there before they are copied.
  ASSERT_GT(stream.size(), table.size());
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 259), table);
  EXPECT_EQ(Expanded(dir, stream), source);
}

// The ratio is the largest count divided by 255, plus 1, and each count is divided by it, rounding
// down. So 254 keeps ratio 1, while 255 gives 2 and turns 255 into 127 and 3 into 1.
TEST(CountTable, Scaling) {
  ByteCounts counts{};
  counts[1] = 254;
  counts[2] = 3;
  EXPECT_EQ(ScaleCounts(counts)[1], 254);
  EXPECT_EQ(ScaleCounts(counts)[2], 3);

  counts[1] = 255;  // ratio 2
  EXPECT_EQ(ScaleCounts(counts)[1], 127);
  EXPECT_EQ(ScaleCounts(counts)[2], 1);
  counts[3] = 1;
  EXPECT_EQ(ScaleCounts(counts)[3], 1);  // 1 / 2 is 0, but the byte is present

  counts = {};
  counts[7] = 5'000'000'000;  // past 32 bits: ratio 19,607,844
  counts[8] = 39'215'688;
  counts[9] = 39'215'687;
  // 5,000,000,000 divided by 19,607,844 falls just short of 255, giving 254. The two neighbours
  // stand on either side of exactly twice the ratio, hence 2 and 1.
  const ScaledCounts big = ScaleCounts(counts);
  EXPECT_EQ(big[7], 254);
  EXPECT_EQ(big[8], 2);
  EXPECT_EQ(big[9], 1);
  EXPECT_EQ(big[10], 0);

  // With nothing counted, value 0 gets a count of 1, which is why an empty source still has a
  // table entry: 00 00 01 00.
  const ScaledCounts empty = ScaleCounts(ByteCounts{});
  EXPECT_EQ(empty[0], 1);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), 255);
}

// Byte value i occurs as often as the i-th piece of the first twenty Fibonacci numbers, each
// number above 254 split into halves (smaller first) until every piece fits.
void Split(std::uint32_t n, std::vector<std::uint32_t>& pieces) {
  // Staying at 254 or less keeps the scaling ratio at 1, so the pieces reach the tree unchanged.
  // 377 splits into 188 and 189.
  if (n <= 254) {
    pieces.push_back(n);
    return;
  }
  Split(n / 2, pieces);
  Split(n - n / 2, pieces);
}

// Fibonacci weights make a very deep tree, since each merge is hardly heavier than the next number
// waiting. Twenty of them, from 1 and 2 on, add up to 28655 bytes.
Bytes DeepTreeSource() {
  std::vector<std::uint32_t> pieces;
  std::uint32_t a = 1, b = 2;
  for (int i = 0; i < 20; ++i) {
    Split(a, pieces);
    const std::uint32_t c = a + b;
    a = b;
    b = c;
  }
  Bytes source;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The index serves as the byte value, so there may be at most 256 pieces; the test below
    // counts 174.
    source.insert(source.end(), pieces[i], static_cast<std::uint8_t>(i));
  }
  // Mixes long and short codes along the stream. The order does not affect the counts, so the
  // expected code lengths do not depend on how the library shuffles.
  std::shuffle(source.begin(), source.end(), std::mt19937(7));
  return source;
}

TEST(DeepTree, SeventeenBitCodesComeBackUnchanged) {
  const Bytes source = DeepTreeSource();
  ASSERT_EQ(source.size(), 28655u);
  ByteCounts counts{};
  for (auto b : source) ++counts[b];
  ASSERT_EQ(std::count_if(counts.begin(), counts.end(), [](auto c) { return c != 0; }), 174);

  const CodeTable codes{HuffmanTree(ScaleCounts(counts))};
  // Index 256 is the end symbol, just past the byte values. It and byte 0 are among the rarest, so
  // their codes are the longest, one bit more than 16 bits can hold.
  EXPECT_EQ(codes.code(256).length, 17);
  EXPECT_EQ(codes.code(0).length, 17);

  TestDirectory dir;
  const Bytes stream = Compressed(dir, source);
  EXPECT_EQ(Expanded(dir, stream), source);
}

struct RoundTripCase {
  std::string name;
  Bytes source;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes Skewed(std::size_t n, std::uint32_t seed) {
  // Geometric-like: few values very often, many rarely, for long codes.
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) {
    // The forced top bit keeps the number of zeros at 31 or less, so the largest value is 31 * 8 +
    // 7 = 255 and nothing wraps. Half the draws have no low zero and give 0 to 7, a quarter give 8
    // to 15, and so on.
    const int zeros = std::countr_zero(rng() | 0x8000'0000u);
    b = static_cast<std::uint8_t>(zeros * 8 + rng() % 8);
  }
  return out;
}

// Equal counts make the codes nearly flat. With the end symbol there are 257 of them, so at least
// one needs more than 8 bits.
Bytes AllValues(std::size_t copies) {
  Bytes out;
  for (std::size_t c = 0; c < copies; ++c) {
    for (int v = 0; v < 256; ++v) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  // Sizes on both sides of 2048 and 65536, where dots and blocks change, plus the empty and tiny
  // ones.
  const std::size_t sizes[] = {0, 1, 2, 2047, 2048, 2049, 65535, 65536, 65537, 1 << 20};
  for (std::size_t n : sizes) {
    cases.push_back({"Random" + std::to_string(n), RandomBytes(n, static_cast<std::uint32_t>(n))});
  }
  cases.push_back({"AllValuesOnce", AllValues(1)});
  cases.push_back({"AllValuesMany", AllValues(1000)});
  cases.push_back({"SkewedSmall", Skewed(300, 1)});
  cases.push_back({"SkewedLarge", Skewed(500'000, 2)});
  cases.push_back({"OneValueLong", Repeat(0, 200'000)});
  cases.push_back({"DeepTree", DeepTreeSource()});
  return cases;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, CompressThenExpandGivesTheSameBytes) {
  TestDirectory dir;
  const Bytes stream = Compressed(dir, GetParam().source);
  Outcome outcome;
  EXPECT_EQ(Expanded(dir, stream, &outcome), GetParam().source);
  EXPECT_EQ(outcome.error, "");
}

TEST_P(RoundTrip, SameStreamFromTheGenericLoops) {
  TestDirectory dir;
  const Bytes stream = Compressed(dir, GetParam().source);
  // This switch outlives the test, so it must be turned back before leaving. An ASSERT that
  // returned between the two calls would leave later tests on the generic loops.
  UseGenericCodingLoops(true);
  Outcome outcome;
  const Bytes generic = Compressed(dir, GetParam().source);
  const Bytes back = Expanded(dir, stream, &outcome);
  UseGenericCodingLoops(false);
  EXPECT_EQ(generic, stream);
  EXPECT_EQ(back, GetParam().source);
}

// Through memory: the same stream as through files, and back again.
TEST_P(RoundTrip, ThroughMemoryTheSameStream) {
  TestDirectory dir;
  const Bytes stream = Compressed(dir, GetParam().source);
  std::vector<std::uint8_t> memory{1, 2, 3};  // replaced, not appended to
  Outcome compressed = Capture([&](const CodecHooks& hooks) {
    // Reads the file that Compressed left under this name, so both streams start from the same
    // bytes.
    EXPECT_EQ(CompressFileToMemory(dir.join("source"), memory, hooks), CodecResult::Done);
  });
  EXPECT_EQ(compressed.error, "");
  EXPECT_TRUE(memory == stream);
  const std::string back = dir.join("back");
  Outcome expanded = Capture([&](const CodecHooks& hooks) {
    EXPECT_EQ(ExpandMemoryToFile(memory, back, hooks), CodecResult::Done);
  });
  EXPECT_EQ(expanded.error, "");
  EXPECT_TRUE(TestDirectory::readFile(back) == GetParam().source);

  // Into a file the caller opened: flushed, and left open for the caller to close.
  FileHandle opened = FileHandle::open(dir.join("streamed"), "wb");
  ASSERT_TRUE(opened);
  EXPECT_EQ(ExpandMemoryToStream(memory, opened), CodecResult::Done);
  EXPECT_TRUE(opened.isOpen());
  // Read before the close, so bytes still waiting in the handle's buffer would be missed here.
  EXPECT_TRUE(TestDirectory::readFile(dir.join("streamed")) == GetParam().source);
  EXPECT_TRUE(opened.close());

  // From a file into an opened file, the same way.
  const std::string streamFile = dir.writeFile("stream.z", stream);
  opened = FileHandle::open(dir.join("from-file"), "wb");
  ASSERT_TRUE(opened);
  EXPECT_EQ(ExpandFileToStream(streamFile, opened), CodecResult::Done);
  EXPECT_TRUE(TestDirectory::readFile(dir.join("from-file")) == GetParam().source);
  EXPECT_TRUE(opened.close());

  // Below a limit just past its length, the same stream; at its length, none.
  std::vector<std::uint8_t> below;
  EXPECT_EQ(CompressFileToMemoryBelow(dir.join("source"), stream.size() + 1, below),
            CodecResult::Done);
  EXPECT_TRUE(below == stream);
  EXPECT_EQ(CompressFileToMemoryBelow(dir.join("source"), stream.size(), below),
            CodecResult::Larger);
  EXPECT_TRUE(below.empty());

  // From the bytes in memory (long codes, the pair table of large sources, both loops), the
  // same stream, or none at its length.
  for (const bool generic : {false, true}) {
    SCOPED_TRACE(generic);
    UseGenericCodingLoops(generic);
    std::vector<std::uint8_t> fromMemory;
    // Done only when the stream is strictly shorter than the limit, as for files, whichever loop
    // does the coding.
    EXPECT_EQ(CompressMemoryToMemoryBelow(GetParam().source, stream.size() + 1, fromMemory),
              CodecResult::Done);
    EXPECT_TRUE(fromMemory == stream);
    EXPECT_EQ(CompressMemoryToMemoryBelow(GetParam().source, stream.size(), fromMemory),
              CodecResult::Larger);
    EXPECT_TRUE(fromMemory.empty());
    UseGenericCodingLoops(false);
  }

  // Asked of a source in pieces of odd sizes, some far smaller than the codec's block.
  for (std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
    SCOPED_TRACE(most);
    std::size_t given = 0;
    // A source may give fewer bytes than asked, and gives 0 once the stream is used up. Its
    // position belongs to this turn of the loop, so each piece size starts again from the
    // beginning.
    const ByteSource source = [&](std::uint8_t* into, std::size_t capacity) {
      const std::size_t n = std::min({most, capacity, stream.size() - given});
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(given), n, into);
      given += n;
      return n;
    };
    opened = FileHandle::open(dir.join("from-source"), "wb");
    ASSERT_TRUE(opened);
    EXPECT_EQ(ExpandSourceToStream(source, stream.size(), opened), CodecResult::Done);
    EXPECT_TRUE(opened.close());
    EXPECT_TRUE(TestDirectory::readFile(dir.join("from-source")) == GetParam().source);
  }

  // Nowhere, as a test of a set expands: the bytes are only seen, from memory or a source,
  // and nothing is written.
  const auto entriesBefore = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  for (const bool fromMemory : {true, false}) {
    SCOPED_TRACE(fromMemory ? "from memory" : "from a source");
    Bytes seen;
    CodecHooks hooks;
    // The hook receives the expanded bytes in blocks; joined in order, they must make up the
    // source.
    hooks.bytes = [&](std::span<const std::uint8_t> bytes) {
      seen.insert(seen.end(), bytes.begin(), bytes.end());
    };
    // Starts at a value that is not zero, so a length that was added to, or left unset, would
    // show. The empty source must bring it to 0.
    std::uint64_t length = 7;
    std::size_t given = 0;
    const ByteSource source = [&](std::uint8_t* into, std::size_t capacity) {
      const std::size_t n = std::min({std::size_t{1000}, capacity, stream.size() - given});
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(given), n, into);
      given += n;
      return n;
    };
    EXPECT_EQ(fromMemory ? ExpandMemoryToNothing(memory, length, hooks)
                         : ExpandSourceToNothing(source, stream.size(), length, hooks),
              CodecResult::Done);
    EXPECT_EQ(length, GetParam().source.size());
    EXPECT_TRUE(seen == GetParam().source);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(Sources, RoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return info.param.name; });

// n bytes 'a' code as n one bits and a 0: whole code bytes are known exactly.
TEST(Report, DotsAndRatioWhenCompressingAndExpanding) {
  struct Case {
    std::size_t n;
    Bytes stream;
    std::string compressOutput;
  };
  // With a=1 and end=0, 16390 bytes give 2048 full bytes of ones, then 111111 and 0: FC, a partial
  // byte without a dot. One more byte makes 1111111 and 0, which fills byte 2049 and earns the
  // second dot. Three bytes give 1110, which fills none. The count 16390 is stored as 252 (FC),
  // its ratio being 65.
  const Case cases[] = {
      {16390, Concat({Hex("61 61 FC 00"), Repeat(0xFF, 2048), Hex("FC")}),
       ".\nInput bytes:        16390\nOutput bytes:       2053\nCompression ratio:  88%\n"},
      {16391, Concat({Hex("61 61 FC 00"), Repeat(0xFF, 2048), Hex("FE")}),
       "..\nInput bytes:        16391\nOutput bytes:       2053\nCompression ratio:  88%\n"},
      {3, Hex("61 61 03 00 E0"),
       "\nInput bytes:        3\nOutput bytes:       5\nCompression ratio:  -66%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TestDirectory dir;
    Outcome compressed;
    EXPECT_EQ(Compressed(dir, Repeat('a', c.n), &compressed), c.stream);
    EXPECT_EQ(compressed.output, c.compressOutput);
    Outcome expanded;
    EXPECT_EQ(Expanded(dir, c.stream, &expanded), Repeat('a', c.n));
    // Expansion reads the partial last byte too, and prints no report.
    const std::size_t codeBytes = c.stream.size() - 4;
    EXPECT_EQ(expanded.output, std::string((codeBytes + 2047) / 2048, '.'));
  }
}

TEST(Report, EmptyAndAbcSources) {
  TestDirectory dir;
  Outcome empty;
  Compressed(dir, {}, &empty);
  // An empty source is reported as one input byte, so the ratio divides by 1: 5 bytes against 1 is
  // 500 %, shown as -400 %.
  EXPECT_EQ(empty.output,
            "\nInput bytes:        1\nOutput bytes:       5\nCompression ratio:  -400%\n");
  Outcome abc;
  Compressed(dir, Text("abc"), &abc);
  EXPECT_EQ(abc.output,
            ".\nInput bytes:        3\nOutput bytes:       7\nCompression ratio:  -133%\n");
}

TEST(Report, CompressingToMemoryReportsTheStreamSize) {
  TestDirectory dir;
  const std::string source = dir.writeFile("abc", Text("abc"));
  std::vector<std::uint8_t> stream;
  const Outcome o =
      Capture([&](const CodecHooks& hooks) { CompressFileToMemory(source, stream, hooks); });
  EXPECT_EQ(o.output,
            ".\nInput bytes:        3\nOutput bytes:       7\nCompression ratio:  -133%\n");
  EXPECT_EQ(stream, Hex("61 63 01 01 01 00 1B"));
}

// With a limit, the length is known once the bytes are counted: the stream is kept only when
// shorter, and then takes exactly its length (the 7 bytes of "abc": table 61 63 01 01 01 00,
// codes a=00 b=01 c=10, end=11, and a partial byte).
TEST(Report, CompressingBelowALimitKeepsOnlyAShorterStream) {
  TestDirectory dir;
  const std::string source = dir.writeFile("abc", Text("abc"));
  struct Case {
    std::uint64_t limit;
    CodecResult result;
    Bytes stream;
  };
  for (const Case& c : {Case{7, CodecResult::Larger, {}}, Case{1, CodecResult::Larger, {}},
                        Case{8, CodecResult::Done, Hex("61 63 01 01 01 00 1B")}}) {
    SCOPED_TRACE(c.limit);
    std::vector<std::uint8_t> stream{9, 9};
    EXPECT_EQ(CompressFileToMemoryBelow(source, c.limit, stream), c.result);
    EXPECT_EQ(stream, c.stream);
    if (c.result == CodecResult::Done) {
      EXPECT_EQ(stream.capacity(), stream.size());
    }
  }
}

// The ratio is 100 less the output's whole percentage of the input, rounded down: 7 against 3 is
// 233, hence -133, and 1 against 200 is 0, hence 100. Near the top of 64 bits, multiplying by 100
// would overflow, so these cases need the exact result: a shade under a quarter gives 24, hence
// 76.
TEST(Report, RatioIsExactForHugeSizes) {
  EXPECT_EQ(CompressionRatio(1, 5), -400);
  EXPECT_EQ(CompressionRatio(3, 7), -133);
  EXPECT_EQ(CompressionRatio(200, 1), 100);
  EXPECT_EQ(CompressionRatio(UINT64_MAX, UINT64_MAX), 0);
  EXPECT_EQ(CompressionRatio(UINT64_MAX, UINT64_MAX / 4), 76);
  EXPECT_EQ(CompressionRatio(UINT64_MAX / 2, UINT64_MAX), -100);
}

struct BadStreamCase {
  const char* name;
  Bytes stream;
  std::string error;  // empty: expands without error
  Bytes expected;     // checked only when there is no error
};

void PrintTo(const BadStreamCase& c, std::ostream* os) {
  *os << c.name;
}

// A run that starts at 0 is still a run when it comes first; 00 ends the table only after one. A
// pair whose first value is above its last has no counts, and reading goes on to the next pair.
// Tables without any count expand to nothing, without needing a code bit. Traced for the counts of
// 255: D0 is 11 0 10 and padding, so a, b, end.
std::vector<BadStreamCase> BadStreamCases() {
  return {
      {"EmptyFile", {}, "Error reading byte counts\n", {}},
      {"CutInsideCounts", Hex("61 63 01 01"), "Error reading byte counts\n", {}},
      {"CutBeforeTerminator", Hex("61 63 01 01 01"), "Error reading byte counts\n", {}},
      {"CutBeforeLastOfPair", Hex("61 61 04 70"), "Error reading byte counts\n", {}},
      {"NoCodeBits", Hex("61 63 01 01 01 00"), "Fatal error in InputBit!\n", {}},
      {"CutInsideCodes", Hex("61 61 04 00 FF"), "Fatal error in InputBit!\n", {}},
      {"BytesAfterEndAreIgnored", Hex("61 61 04 00 F0 FF FF FF"), "", Text("aaaa")},
      {"AllCountsZero", Hex("00 05 00 00 00 00 00 00 00"), "", {}},
      {"AllCountsZeroThenBits", Hex("00 00 00 00 FF FF"), "", {}},
      {"ReversedPairHasNoCounts", Hex("05 02 00"), "", {}},
      {"LaterReversedPair", Hex("61 61 04 10 05 00 F0"), "", Text("aaaa")},
      // 255 is never written but reads as a count: b = 0, end = 10, a = 11.
      {"CountsOf255", Hex("61 62 FF FF 00 D0"), "", Text("ab")},
  };
}

class BadStreams : public testing::TestWithParam<BadStreamCase> {};

TEST_P(BadStreams, EndCleanly) {
  TestDirectory dir;
  Outcome outcome;
  const Bytes out = Expanded(dir, GetParam().stream, &outcome);
  EXPECT_EQ(outcome.error, GetParam().error);
  if (GetParam().error.empty()) {
    EXPECT_EQ(out, GetParam().expected);
  } else {
    // A failed expansion may have shown dots, but no other text. The bytes it managed to write are
    // not compared.
    EXPECT_EQ(outcome.output.find_first_not_of('.'), std::string::npos) << outcome.output;
  }
}

TEST_P(BadStreams, EndTheSameWayFromMemory) {
  TestDirectory dir;
  const std::string out = dir.join("expanded");
  const Outcome outcome =
      Capture([&](const CodecHooks& hooks) { ExpandMemoryToFile(GetParam().stream, out, hooks); });
  EXPECT_EQ(outcome.error, GetParam().error);
  if (GetParam().error.empty()) {
    EXPECT_EQ(TestDirectory::readFile(out), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, BadStreams, testing::ValuesIn(BadStreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadStreams, TruncatedRealStreamEndsInTheInputError) {
  TestDirectory dir;
  const Bytes stream = Compressed(dir, RandomBytes(100'000, 3));
  // Without its last byte the stream loses at least part of the end code. 259 bytes are just the
  // table when every value occurs, as it does in this many random bytes, so not one code bit is
  // left.
  for (std::size_t keep : {stream.size() - 1, stream.size() / 2, std::size_t{259}}) {
    SCOPED_TRACE(keep);
    Outcome outcome;
    Expanded(dir, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(keep)),
             &outcome);
    EXPECT_EQ(outcome.error, "Fatal error in InputBit!\n");
  }
}

TEST(BadStreams, OutputStaysWithinEightBytesPerInputByte) {
  TestDirectory dir;
  // a = 1: every byte FF decodes to eight bytes, and the end never comes.
  Outcome outcome;
  // The shortest code has one bit, so a byte gives at most eight symbols: 100,000 bytes of FF make
  // up to 800,000 a's. This bounds what a damaged stream can write.
  const Bytes stream = Concat({Hex("61 61 FE 00"), Repeat(0xFF, 100'000)});
  const Bytes out = Expanded(dir, stream, &outcome);
  EXPECT_EQ(outcome.error, "Fatal error in InputBit!\n");
  EXPECT_LE(out.size(), 8 * stream.size());

  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    // The length runs from 1 to 3000, so there is a first byte to overwrite. The two calls of the
    // generator are arguments of one call and may run in either order, so the garbage can differ
    // between compilers.
    Bytes garbage = RandomBytes(1 + rng() % 3000, rng());
    if (round % 2 == 0) garbage[0] = 0;  // a first run from 0, reaching further
    Outcome o;
    const Bytes g = Expanded(dir, garbage, &o);
    EXPECT_LE(g.size(), 8 * garbage.size());
  }
}

TEST(Failures, SourceOrTargetThatDoesNotOpen) {
  TestDirectory dir;
  const std::string source = dir.writeFile("source", Text("abc"));
  const std::string missing = dir.join("missing");
  const std::string badTarget = dir.join("no/dir/target");

  Outcome o =
      Capture([&](const CodecHooks& hooks) { CompressFile(missing, dir.join("t1"), hooks); });
  EXPECT_EQ(o.error, "Cannot open input file\n");
  EXPECT_EQ(o.output, "");
  // The input is opened first, so a missing source leaves no empty target behind.
  EXPECT_FALSE(exists(dir.join("t1")));

  o = Capture([&](const CodecHooks& hooks) { CompressFile(source, badTarget, hooks); });
  EXPECT_EQ(o.error, "Cannot open output file\n");

  o = Capture([&](const CodecHooks& hooks) { ExpandFile(missing, dir.join("t2"), hooks); });
  EXPECT_EQ(o.error, "Cannot open input file\n");
  EXPECT_FALSE(exists(dir.join("t2")));

  // This source is no valid stream, yet the message is about the output: the target is opened
  // before the table is read.
  o = Capture([&](const CodecHooks& hooks) { ExpandFile(source, badTarget, hooks); });
  EXPECT_EQ(o.error, "Cannot open output file\n");
}

TEST(Failures, ByteWithoutCodeMeansTheSourceChanged) {
  TestDirectory dir;
  // Stands for a source that changes between the counting pass and the coding pass: b was not
  // counted, so the tree has no code for it.
  ScaledCounts onlyA{};
  onlyA['a'] = 1;
  const CodeTable codes{HuffmanTree(onlyA)};
  const Outcome o = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForWriting(dir.join("t"), hooks);
    const Bytes bytes = Text("aab");
    file->putCodes(bytes, codes);
  });
  EXPECT_EQ(o.error, "Input file changed while being compressed\n");
}

// Writes fail past a file size limit, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write itself fails and the codec can report it.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so no write can meet the low limit with the
    // default action in force.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(Failures, WriteErrorsAreReported) {
  TestDirectory dir;
  const std::string big = dir.writeFile("big", RandomBytes(1 << 20, 5));
  const std::string bigStream = dir.join("big.z");
  // The large stream and both sources must be written before the limit is set, or creating them
  // would fail too.
  ASSERT_EQ(Capture([&](const CodecHooks& hooks) { CompressFile(big, bigStream, hooks); }).error,
            "");
  const std::string small = dir.writeFile("small", Text("abc"));

  FileSizeLimit limit(100'000);
  Outcome o = Capture([&](const CodecHooks& hooks) { CompressFile(big, dir.join("t1"), hooks); });
  EXPECT_EQ(o.error, "Fatal error in OutputBit!\n");
  EXPECT_EQ(o.output.find_first_not_of('.'), std::string::npos) << o.output;

  o = Capture([&](const CodecHooks& hooks) { ExpandFile(bigStream, dir.join("t2"), hooks); });
  EXPECT_EQ(o.error, "Error trying to write expanded byte to output");
  EXPECT_EQ(o.output.find_first_not_of('.'), std::string::npos) << o.output;

  // The 7 bytes of the stream for "abc" pass the limit of 3, but the failure appears only at the
  // close, hence the other message. This limit nests in the first: it is destroyed earlier and
  // puts 100,000 back, then the first restores the starting value.
  FileSizeLimit tiny(3);
  o = Capture([&](const CodecHooks& hooks) { CompressFile(small, dir.join("t3"), hooks); });
  EXPECT_EQ(o.error, "Fatal error in CloseBitFile!\n");
}

TEST(Pumping, AtLeastOncePer64KiBOfInputOrOutput) {
  TestDirectory dir;
  const std::size_t size = 1 << 20;
  const std::string source = dir.writeFile("source", Skewed(size, 4));
  const std::string stream = dir.join("stream");
  int pumps = 0;
  CodecHooks hooks;
  hooks.pump = [&] { ++pumps; };
  EXPECT_EQ(CompressFile(source, stream, hooks), CodecResult::Done);
  const int compressPumps = pumps;
  pumps = 0;
  EXPECT_EQ(ExpandFile(stream, dir.join("expanded"), hooks), CodecResult::Done);
  const int expandPumps = pumps;

  const std::size_t streamSize = TestDirectory::readFile(stream).size();
  // Compression reads the source twice.
  EXPECT_GE(compressPumps, static_cast<int>((2 * size + streamSize) / 65536));
  EXPECT_GE(expandPumps, static_cast<int>((size + streamSize) / 65536));
}

// The flag is set from inside the pump, as the progress window does on a confirmed stop.
TEST(Pumping, AStopSeenByThePumpEndsTheWorkEarly) {
  TestDirectory dir;
  // Large enough for a stop at the third pump to come early: at a pump for each 64 KiB or less, 4
  // MiB takes at least 64.
  const Bytes plain = Skewed(4 << 20, 5);
  const std::string source = dir.writeFile("source", plain);
  const std::string stream = dir.join("stream");
  ASSERT_EQ(CompressFile(source, stream), CodecResult::Done);
  const std::size_t streamSize = TestDirectory::readFile(stream).size();

  for (const bool compressing : {true, false}) {
    SCOPED_TRACE(compressing ? "compress" : "expand");
    const std::string target = dir.join(compressing ? "stopped.z" : "stopped.out");
    std::uint16_t abortFlag = 0;
    int pumps = 0;
    RecordingReport report;
    // The hooks hold the flag's address, not its value, so a change made inside the pump is seen
    // by the work in progress.
    const CodecHooks hooks{[&] {
                             if (++pumps == 3) abortFlag = 1;
                           },
                           &abortFlag, &report};
    const CodecResult result =
        compressing ? CompressFile(source, target, hooks) : ExpandFile(stream, target, hooks);
    EXPECT_EQ(result, CodecResult::Stopped);
    // No pump follows the one that set the flag, so the flag is looked at again before the next
    // one.
    EXPECT_EQ(pumps, 3);
    // No ratio report for a stopped compression, and at most a few blocks written.
    EXPECT_EQ(report.text().find_first_not_of('.'), std::string::npos) << report.text();
    EXPECT_LT(TestDirectory::readFile(target).size(),
              (compressing ? streamSize : plain.size()) / 8);
  }

  // A flag already set stops before anything is decoded; an unset one changes nothing.
  std::uint16_t set = 1;
  // Also shows that an empty pump and a null report are accepted.
  EXPECT_EQ(ExpandFile(stream, dir.join("none"), CodecHooks{{}, &set, nullptr}),
            CodecResult::Stopped);
  EXPECT_TRUE(TestDirectory::readFile(dir.join("none")).empty());
  std::uint16_t clear = 0;
  EXPECT_EQ(ExpandFile(stream, dir.join("whole"), CodecHooks{{}, &clear, nullptr}),
            CodecResult::Done);
  EXPECT_EQ(TestDirectory::readFile(dir.join("whole")), plain);
}

}  // namespace
}  // namespace pavek::test
