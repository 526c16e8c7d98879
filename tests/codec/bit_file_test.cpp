/*
 * Checks the bit-level file used by the codec in both directions: how codes are packed into bytes,
 * how plain table bytes precede them, when progress dots appear and which errors are thrown. Most
 * tests run inside Capture, which supplies the hooks and turns a CodecError into text to compare.
 * Writing must finish with the close call, since that is what puts out the last partial byte.
 * Parameterized cases give the exact bytes or dots expected.
 */
#include "codec/bit_file.h"

#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

struct WriteCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, unsigned>> puts;  // code, length
  Bytes expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the raw
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class BitFileWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(BitFileWriting, PacksBitsMostSignificantFirst) {
  TestDirectory dir;
  const std::string path = dir.join("bits");
  const Outcome outcome = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForWriting(path, hooks);
    for (auto [code, length] : GetParam().puts) PutBits(*file, code, length);
    // The close takes ownership and fills the last byte with zero bits: a single 1 becomes 80.
    // Without it, codes that do not end on a byte boundary would lose their tail.
    CloseBitFileForWriting(std::move(file));
  });
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(TestDirectory::readFile(path), GetParam().expected);
}

// Traced for the codes across boundaries: 101, 11110000 and 01 join as 10111110 00001, which is
// BE, then 08 after padding. For the low-bits case, the 4 low bits of FFFFFFF0 are 0000, and one
// more 1 gives 00001000, again 08.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitFileWriting,
    testing::Values(
        WriteCase{"SingleOneBit", {{1, 1}}, Hex("80")},
        WriteCase{"EightBitsFillOneByteAndCloseAddsNothing", {{0xA5, 8}}, Hex("A5")},
        WriteCase{"OnlyTheLowBitsOfTheCodeCount", {{0xFFFFFFF0u, 4}, {0xFFFFFFFFu, 1}}, Hex("08")},
        WriteCase{"SeventeenBitCode", {{0x1ABCDu, 17}}, Hex("D5 E6 80")},
        WriteCase{"ThirtyTwoBitCode", {{0xDEADBEEFu, 32}, {1, 1}}, Hex("DE AD BE EF 80")},
        WriteCase{
            "CodesAcrossByteBoundaries", {{0b101, 3}, {0b11110000, 8}, {0b01, 2}}, Hex("BE 08")},
        WriteCase{"NothingWrittenMakesAnEmptyFile", {}, Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitFile, TableBytesComeBeforeTheBitsAndTakeNoDot) {
  TestDirectory dir;
  const std::string path = dir.join("bits");
  const Outcome outcome = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForWriting(path, hooks);
    // 3000 bytes is past the 2048 of one dot, so counting table bytes would show in the output. A
    // failed ASSERT leaves only the lambda, not the test.
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(file->putByte(0x11));
    PutBits(*file, 0b11, 2);
    CloseBitFileForWriting(std::move(file));
  });
  EXPECT_EQ(outcome.output, "");  // the only code byte is the partial last one
  EXPECT_EQ(TestDirectory::readFile(path), Concat({Repeat(0x11, 3000), Hex("C0")}));
}

// Dots come with code byte 1, 2049, 4097, ... in both directions.
struct DotCase {
  std::size_t wholeBytes;
  std::string dots;
};

void PrintTo(const DotCase& c, std::ostream* os) {
  *os << c.wholeBytes << " bytes";
}

class BitFileDots : public testing::TestWithParam<DotCase> {};

TEST_P(BitFileDots, OneDotEvery2048Bytes) {
  TestDirectory dir;
  const std::string path = dir.join("bits");
  const Outcome written = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForWriting(path, hooks);
    for (std::size_t i = 0; i < GetParam().wholeBytes; ++i) PutBits(*file, 0x5A, 8);
    CloseBitFileForWriting(std::move(file));
  });
  EXPECT_EQ(written.output, GetParam().dots);
  ASSERT_EQ(TestDirectory::readFile(path), Repeat(0x5A, GetParam().wholeBytes));

  const Outcome read = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForReading(path, hooks);
    // Exactly the bits written are asked for; one more would end in the input error.
    for (std::size_t i = 0; i < GetParam().wholeBytes * 8; ++i) GetBit(*file);
    CloseBitFileForReading(std::move(file));
  });
  EXPECT_EQ(read.output, GetParam().dots);
}

// A dot comes with the first byte of each group of 2048, so the number is the byte count divided
// by 2048, rounded up: 70000 gives 34.2, hence 35.
INSTANTIATE_TEST_SUITE_P(Counts, BitFileDots,
                         testing::Values(DotCase{0, ""}, DotCase{1, "."}, DotCase{2048, "."},
                                         DotCase{2049, ".."}, DotCase{4096, ".."},
                                         DotCase{4097, "..."},
                                         DotCase{70000, std::string(35, '.')}));

TEST(BitFile, ReadingGivesEveryBitThenTheInputError) {
  TestDirectory dir;
  const std::string path = dir.writeFile("in", Hex("A5 01"));
  std::string bits;
  const Outcome outcome = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForReading(path, hooks);
    // The loop has no exit of its own: the CodecError thrown after the sixteenth bit ends it, and
    // Capture catches it. The bits gathered by reference survive.
    for (;;) bits += static_cast<char>('0' + GetBit(*file));
  });
  EXPECT_EQ(bits, "1010010100000001");
  EXPECT_EQ(outcome.error, "Fatal error in InputBit!\n");
  EXPECT_EQ(outcome.output, ".");
}

TEST(BitFile, AReadingFileStartsWithItsTableBytes) {
  TestDirectory dir;
  const std::string path = dir.writeFile("in", Hex("07 08 F0"));
  const Outcome outcome = Capture([&](const CodecHooks& hooks) {
    auto file = OpenBitFileForReading(path, hooks);
    EXPECT_EQ(file->getByte(), 0x07);
    EXPECT_EQ(file->getByte(), 0x08);
    EXPECT_EQ(GetBit(*file), 1);
    CloseBitFileForReading(std::move(file));
  });
  // One dot, for F0: the two table bytes take none. In reading, the dot comes when the code byte
  // is fetched, even if only one of its bits is used.
  EXPECT_EQ(outcome.output, ".");
}

TEST(BitFile, FilesThatDoNotOpenAreCodecErrors) {
  TestDirectory dir;
  const Outcome reading =
      Capture([&](const CodecHooks& hooks) { OpenBitFileForReading(dir.join("missing"), hooks); });
  EXPECT_EQ(reading.error, "Cannot open input file\n");
  EXPECT_EQ(reading.output, "");

  const Outcome writing = Capture(
      [&](const CodecHooks& hooks) { OpenBitFileForWriting(dir.join("no/such/dir/file"), hooks); });
  EXPECT_EQ(writing.error, "Cannot open output file\n");
  EXPECT_EQ(writing.output, "");

  // On Linux a directory can be opened for reading with fopen and fails only at the first read, so
  // it needs its own case to give the same message as a missing file.
  const Outcome directory =
      Capture([&](const CodecHooks& hooks) { OpenBitFileForReading(dir.path(), hooks); });
  EXPECT_EQ(directory.error, "Cannot open input file\n");
}

}  // namespace
}  // namespace pavek::test
