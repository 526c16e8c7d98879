/*
 * Compares packed records with bytes written out by hand, so a change of field order, width or
 * byte order shows even where packing and unpacking still agree with each other. One sample
 * locator and one sample status serve for single fields, catalogue entries and end records, and
 * concat joins their bytes into expected output or into input for readEntry. That function takes
 * one entry from the front of the span it is given, so repeated calls on one Catalogue walk
 * through it. Volume names are tested separately at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <vector>

#include "engine/set_format.h"
#include "engine/volume_name.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A part in braces is a list of bytes: {'b', 0} is a letter and its ending zero, not a count and a
// value. Parentheses, as in Bytes(80, 'x'), give copies.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Locator {3, 0x01020304, 0xA0B0C0D0, 1} and its bytes.
const Locator kLocator{3, 0x01020304u, 0xA0B0C0D0u, 1};
// Widths are 2, 4, 4 and 1 bytes, low byte first: 0x01020304 becomes 04 03 02 01. The bytes within
// each number differ, so a wrong byte order cannot pass.
const Bytes kLocatorBytes{0x03, 0x00, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0, 0x01};

// These values and kStatusBytes describe the same status and must change together.
FileStatus sampleStatus() {
  FileStatus s;
  s.st_dev = 2;
  s.st_ino = 0;
  s.st_mode = 0x8180;
  s.st_nlink = 1;
  s.st_rdev = 2;
  s.st_size = 0x00012345;
  s.st_atime32 = 0x5F000000;
  s.st_mtime32 = 0x5F000000;
  s.st_ctime32 = 0x5F000000;
  return s;
}
// Two bytes each for st_dev, st_ino, st_mode and st_nlink, four zero bytes that no field set above
// accounts for, two for st_rdev, four for st_size from offset 14, then four for each time: 30 in
// all.
const Bytes kStatusBytes{0x02, 0x00, 0x00, 0x00, 0x80, 0x81, 0x01, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x02, 0x00, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00,
                         0x00, 0x5F, 0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00, 0x5F};

TEST(FormatRecords, LocatorLayoutAndRoundTrip) {
  std::uint8_t out[kLocatorSize];
  packLocator(kLocator, out);
  EXPECT_EQ(Bytes(out, out + kLocatorSize), kLocatorBytes);
  EXPECT_EQ(unpackLocator(kLocatorBytes.data()), kLocator);
}

TEST(FormatRecords, StatusLayoutAndRoundTrip) {
  std::uint8_t out[kStatusSize];
  packStatus(sampleStatus(), out);
  EXPECT_EQ(Bytes(out, out + kStatusSize), kStatusBytes);
  EXPECT_EQ(unpackStatus(kStatusBytes.data()), sampleStatus());

  // Signed fields keep their sign through the bytes.
  FileStatus negative = sampleStatus();
  // In two bytes -1 is FF FF; in four bytes -2 is FE FF FF FF. The negative time is checked by the
  // round trip alone.
  negative.st_dev = -1;
  negative.st_size = -2;
  negative.st_mtime32 = -3;
  packStatus(negative, out);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(Bytes(out + 14, out + 18), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(unpackStatus(out), negative);
}

// Negation is modulo 65536: 65536 - 32767 = 32769 = 0x8001, while 0 stays 0.
TEST(FormatRecords, SetIdentifierIsTheNegation) {
  EXPECT_EQ(setIdentifierFrom(0), 0);
  EXPECT_EQ(setIdentifierFrom(1), 0xFFFF);
  EXPECT_EQ(setIdentifierFrom(32767), 0x8001);
  EXPECT_EQ(setIdentifierFrom(256), 0xFF00);
}

// A packed entry has an empty extra string, a single zero between name and locator. With an empty
// name as well, 1 + 1 + 11 + 30 = 43 bytes remain, the smallest entry of origin P.
TEST(FormatRecords, EntryRecordLayout) {
  const Bytes name{'d', 'i', 'r', '\\', 'a', '.', 't', 'x', 't', 0};
  const Bytes expected = concat({name, {0x00}, kLocatorBytes, kStatusBytes});
  EXPECT_EQ(packEntry("dir\\a.txt", kLocator, sampleStatus()), expected);
  EXPECT_EQ(packEntry("", kLocator, sampleStatus()).size(), kMinEntryP);
}

// A catalogue in memory, read from its front.
struct Catalogue {
  // The span must view the member, not the parameter of the same name, which may be a temporary
  // gone after construction. Members are initialised in the order of declaration, so bytes has to
  // stay before file.
  explicit Catalogue(const Bytes& bytes) : bytes(bytes), file(this->bytes) {}
  Bytes bytes;
  std::span<const std::uint8_t> file;
};

TEST(FormatRecords, ReadsEntriesOfOriginP) {
  const Bytes bytes = concat({{'a', '.', 't', 'x', 't', 0},
                              {0x00},
                              kLocatorBytes,
                              kStatusBytes,
                              {'b', 0},
                              {'x', 'y', 0},
                              kLocatorBytes,
                              kStatusBytes});
  Catalogue cat(bytes);
  CatalogueEntry entry;
  ASSERT_TRUE(readEntry(cat.file, 'P', FileStatus{}, entry));
  EXPECT_EQ(entry.name, "a.txt");
  EXPECT_EQ(entry.locator, kLocator);
  // An entry of origin P carries its own status; the empty one passed in must not show up here.
  EXPECT_EQ(entry.status, sampleStatus());
  // A non-empty extra string is read and discarded.
  ASSERT_TRUE(readEntry(cat.file, 'P', FileStatus{}, entry));
  EXPECT_EQ(entry.name, "b");
  // No bytes are left now. The end of the catalogue gives the same false as a damaged entry.
  EXPECT_FALSE(readEntry(cat.file, 'P', FileStatus{}, entry));
}

TEST(FormatRecords, ReadsEntriesOfOriginA) {
  // 16 bytes of status part, skipped unread; the status comes from the work file.
  const Bytes skipped(16, 0xEE);
  const Bytes bytes = concat({{'o', 'l', 'd', 0},
                              {0x00},
                              kLocatorBytes,
                              skipped,
                              {'n', 0},
                              {0x00},
                              kLocatorBytes,
                              skipped});
  Catalogue cat(bytes);
  FileStatus work = sampleStatus();
  // Makes the work file's status differ from the sample, so the comparison below shows which one
  // was used.
  work.st_mode = 0x8100;
  CatalogueEntry entry;
  ASSERT_TRUE(readEntry(cat.file, 'A', work, entry));
  EXPECT_EQ(entry.name, "old");
  EXPECT_EQ(entry.locator, kLocator);
  EXPECT_EQ(entry.status, work);
  // This name comes out right only if exactly 16 bytes were skipped: one fewer and it would begin
  // with 0xEE.
  ASSERT_TRUE(readEntry(cat.file, 'A', work, entry));
  EXPECT_EQ(entry.name, "n");
  EXPECT_FALSE(readEntry(cat.file, 'A', work, entry));
}

// The ending zero must be among the first 80 bytes, so 79 characters are the longest name. The
// extra string has the same limit.
TEST(FormatRecords, EntryNameLimits) {
  const Bytes tail = concat({{0x00}, kLocatorBytes, kStatusBytes});
  {
    Bytes name(79, 'n');
    name.push_back(0);
    Catalogue cat(concat({name, tail}));
    CatalogueEntry entry;
    ASSERT_TRUE(readEntry(cat.file, 'P', FileStatus{}, entry));
    EXPECT_EQ(entry.name.size(), 79u);
  }
  {
    Bytes name(80, 'n');  // no zero within 80 bytes
    name.push_back(0);
    Catalogue cat(concat({name, tail}));
    CatalogueEntry entry;
    EXPECT_FALSE(readEntry(cat.file, 'P', FileStatus{}, entry));
  }
  {
    Bytes extra(80, 'x');
    extra.push_back(0);
    Catalogue cat(concat({{'a', 0}, extra, kLocatorBytes, kStatusBytes}));
    CatalogueEntry entry;
    EXPECT_FALSE(readEntry(cat.file, 'P', FileStatus{}, entry));
  }
}

TEST(FormatRecords, TruncatedEntriesFail) {
  const Bytes whole = concat({{'a', 0}, {0x00}, kLocatorBytes, kStatusBytes});
  // The whole entry has 44 bytes. The cuts fall before the name's zero, before the extra string,
  // twice inside the locator, right before the status and two bytes short of its end.
  for (std::size_t cut : {1u, 2u, 5u, 12u, 14u, 42u}) {
    Catalogue cat(Bytes(whole.begin(), whole.begin() + cut));
    CatalogueEntry entry;
    EXPECT_FALSE(readEntry(cat.file, 'P', FileStatus{}, entry)) << "cut at " << cut;
  }
}

TEST(FormatRecords, UnprotectedEndRecord) {
  const Bytes expected = concat({{0x00, 0x00},
                                 kLocatorBytes,
                                 kStatusBytes,
                                 {0x35, 0x00},              // 53
                                 {0x07, 0x00, 0x00, 0x00},  // entry count
                                 {'P', 'E', 'n', 'd'}});
  // With no code check the record still begins with two zeros, the ends of two empty strings.
  const Bytes record = packEndRecord("", kLocator, sampleStatus(), 7);
  EXPECT_EQ(record.size(), 53u);
  EXPECT_EQ(record, expected);
}

TEST(FormatRecords, ProtectedEndRecordHoldsTheCodeCheck) {
  // Code "ab": the check is 3 * 0x61 = 0x23 and 3 * 0x62 = 0x26 (mod 256).
  const Bytes expected = concat({{0x23, 0x26, 0x00, 0x00},
                                 kLocatorBytes,
                                 kStatusBytes,
                                 {0x37, 0x00},  // 55 = L + 53
                                 {0x00, 0x01, 0x00, 0x00},
                                 {'P', 'E', 'n', 'd'}});
  // The caller passes the finished check, not the code. The count 256 is stored as 00 01 00 00,
  // which fixes its byte order.
  const Bytes record = packEndRecord("\x23\x26", kLocator, sampleStatus(), 256);
  EXPECT_EQ(record, expected);
}

// Numbers 1 to 999 become three digits with leading zeros; outside that range there is no name,
// since the extension has no fourth digit.
TEST(VolumeName, BuildsPaddedNames) {
  struct Case {
    char drive;
    const char* archive;
    int number;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {'b', "pak", 12, "b:\\pak.012"},  {'a', "pak", 1, "a:\\pak.001"},
      {'a', "pak", 999, "a:\\pak.999"}, {'c', "backup", 100, "c:\\backup.100"},
      {'a', "pak", 0, std::nullopt},    {'a', "pak", 1000, std::nullopt},
      {'a', "pak", -1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(volumeName(c.drive, c.archive, c.number), c.expected) << c.number;
  }
  // The base path ends with the dot, so the other form of volumeName only has to add the digits.
  EXPECT_EQ(volumeBasePath('a', "pak"), "a:\\pak.");
  EXPECT_EQ(volumeName("a:\\pak.", 7), "a:\\pak.007");
}

}  // namespace
}  // namespace pavek
