/*
 * Builds small volumes in memory and checks what findCatalogue reads from the end of each one and
 * which ones it refuses. An EndRecord is valid as it stands; a test changes the field under study,
 * volumeWith puts the identifier and stream bytes in front, and find hands the result over as a
 * span. The default numbers depend on one another: 86 stream bytes are exactly two smallest
 * entries of origin P, 2 * 43, so the default count of 2 leaves no room for a third.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/set_format.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A last volume built by hand: identifier, some stream bytes, then an end record whose fields
// the test chooses one by one.
struct EndRecord {
  // Set without its ending zero, as is extra: bytes() adds both zeros itself.
  Bytes codeCheck;
  Bytes extra;
  // Low byte first: volume in bytes 0-1, offset in 2-5, stored length in 6-9, method in 10. Tests
  // patch single bytes by these positions.
  Bytes locator{0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x56, 0x00, 0x00, 0x00, 0x00};  // 1, 2, 86, raw
  Bytes status = Bytes(30, 0);
  std::optional<std::uint16_t> length;  // default: the true length
  std::uint32_t entryCount = 2;
  Bytes marker{'P', 'E', 'n', 'd'};

  // Lays the parts out in record order. With both strings empty, the part before the trailer takes
  // 1 + 1 + 11 + 30 = 43 bytes and the whole record 53.
  Bytes bytes() const {
    Bytes out = codeCheck;
    out.push_back(0);
    out.insert(out.end(), extra.begin(), extra.end());
    out.push_back(0);
    out.insert(out.end(), locator.begin(), locator.end());
    out.insert(out.end(), status.begin(), status.end());
    // The length field counts the whole record, so the ten bytes still to come (2 of length, 4 of
    // count, 4 of marker) are included before it is written.
    const std::size_t total = out.size() + 10;
    const std::uint16_t len = length.value_or(static_cast<std::uint16_t>(total));
    out.push_back(static_cast<std::uint8_t>(len));
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(entryCount >> (8 * i)));
    out.insert(out.end(), marker.begin(), marker.end());
    return out;
  }
};

// The identifier is 0x1234, low byte first. The filler holds no zero, so a string read that starts
// too early finds no end among the stream bytes. With the defaults the volume has 2 + 86 + 53 =
// 141 bytes.
Bytes volumeWith(const EndRecord& end, std::size_t streamBytes = 86) {
  Bytes out{0x34, 0x12};
  out.resize(2 + streamBytes, 0xAB);
  const Bytes tail = end.bytes();
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::optional<SetEnd> find(const Bytes& bytes) {
  return findCatalogue(std::span<const std::uint8_t>(bytes));
}

TEST(FormatFinder, FindsAnUnprotectedSet) {
  const Bytes volume = volumeWith(EndRecord{});
  const auto end = find(volume);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->setIdentifier, 0x1234);
  EXPECT_EQ(end->fileLength, volume.size());
  EXPECT_EQ(end->length, 53);
  EXPECT_EQ(end->entryCount, 2u);
  EXPECT_EQ(end->origin, 'P');
  EXPECT_EQ(end->codeCheck, "");
  EXPECT_EQ(end->catalogue, (Locator{1, 2, 86, 0}));
}

// The end record is looked for in the last 65535 bytes only: a volume much longer than that
// is still found, with its identifier from its first bytes and its true length.
TEST(FormatFinder, FindsTheEndOfAVolumeLongerThanAnyEndRecord) {
  const Bytes volume = volumeWith(EndRecord{}, 200000);
  const auto end = find(volume);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->setIdentifier, 0x1234);
  EXPECT_EQ(end->fileLength, volume.size());
  EXPECT_EQ(end->length, 53);
}

// Three code check bytes make the record 56 long, and it starts right behind the identifier. The
// locator points past these 58 bytes and is still reported as it stands.
TEST(FormatFinder, FindsAProtectedSetAndAnEndRecordOfItsOwn) {
  EndRecord record;
  record.codeCheck = {0x23, 0x26, 0x29};
  record.locator = {0x04, 0x00, 0x10, 0x02, 0x00, 0x00, 0x56, 0x00, 0x00, 0x00, 0x01};
  // The end record alone on one more disk: identifier and end record only.
  const Bytes volume = volumeWith(record, 0);
  ASSERT_EQ(volume.size(), 2u + 3 + 53);
  const auto end = find(volume);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->length, 56);
  EXPECT_EQ(end->codeCheck, "\x23\x26\x29");
  EXPECT_EQ(end->catalogue, (Locator{4, 0x210, 86, 1}));
}

// Accepted are a capital P or A, a capital E, then n and d in either case.
TEST(FormatFinder, MarkerTable) {
  struct Case {
    const char* marker;
    bool accepted;
  };
  const Case cases[] = {
      {"PEnd", true},  {"PENd", true},  {"PEND", true},  {"AEnD", true},
      {"AEnd", true},  {"PEnD", true},  {"XEnd", false}, {"PEnx", false},
      {"pEnd", false}, {"PeNd", false}, {"AENx", false}, {"P\0nd", false},
  };
  for (const auto& c : cases) {
    EndRecord record;
    // Copies four bytes whatever they are, so the row with an embedded zero really puts that zero
    // into the marker.
    record.marker.assign(c.marker, c.marker + 4);
    if (c.marker[0] == 'A') record.status.resize(30);  // same bytes; the finder skips them
    EXPECT_EQ(find(volumeWith(record)).has_value(), c.accepted) << c.marker;
    EXPECT_EQ(markerAccepted(record.marker.data()), c.accepted) << c.marker;
  }
}

// The default count still fits: two entries of origin A need 2 * 29 = 58 of the 86 bytes.
TEST(FormatFinder, OriginAIsReported) {
  EndRecord record;
  record.marker = {'A', 'E', 'N', 'D'};
  const auto end = find(volumeWith(record));
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->origin, 'A');
}

// A new case should break one rule only, since an empty result does not tell which rule refused
// the volume.
TEST(FormatFinder, RefusesDamagedOrHostileVolumes) {
  struct Case {
    const char* what;
    Bytes volume;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}});
  cases.push_back({"one byte", {0x01}});
  {
    Bytes v = volumeWith(EndRecord{}, 0);
    v.erase(v.begin() + 2);  // 54 bytes: shorter than identifier and end record
    cases.push_back({"shorter than an end record", v});
  }
  {
    EndRecord r;
    r.length = 52;
    cases.push_back({"length below 53", volumeWith(r)});
  }
  {
    EndRecord r;
    // 139 bytes follow the identifier, so 140 is the first length that is too long.
    r.length = static_cast<std::uint16_t>(53 + 86 + 1);  // reaches into the identifier
    cases.push_back({"length beyond the file", volumeWith(r)});
  }
  {
    EndRecord r;
    r.length = 0xFFFF;
    cases.push_back({"length far beyond the file", volumeWith(r)});
  }
  {
    EndRecord r;
    // The length field is true here, 255 + 53 = 308; the ending zero comes as byte 256, one too
    // late.
    r.codeCheck = Bytes(255, 0x41);  // no zero within 255 bytes
    cases.push_back({"code check without its zero", volumeWith(r)});
  }
  {
    EndRecord r;
    r.extra = Bytes(255, 0x42);
    cases.push_back({"extra string without its zero", volumeWith(r)});
  }
  {
    EndRecord r;
    r.locator[0] = 0;  // volume 0
    cases.push_back({"catalogue on volume 0", volumeWith(r)});
  }
  {
    EndRecord r;
    r.locator[2] = 1;  // offset 1
    cases.push_back({"catalogue offset below 2", volumeWith(r)});
  }
  {
    EndRecord r;
    r.entryCount = 3;  // 3 * 43 > 86 raw bytes
    cases.push_back({"entry count too large for a raw catalogue", volumeWith(r)});
  }
  {
    EndRecord r;
    r.entryCount = 0xFFFFFFFF;
    r.locator[10] = 1;
    cases.push_back({"entry count too large for a compressed catalogue", volumeWith(r)});
  }
  {
    EndRecord r;
    r.marker = {'A', 'E', 'n', 'd'};
    r.entryCount = 3;
    r.locator[6] = 86;  // 3 * 29 = 87 > 86
    cases.push_back({"entry count too large for origin A", volumeWith(r)});
  }
  {
    // Length 53 over a 31-byte code check: the locator's last byte would be the trailer's.
    Bytes v{0x34, 0x12};
    // The code check with its zero, the empty extra string and ten locator bytes take 31 + 1 + 1 +
    // 10 = 43 bytes; the trailer fills the rest of the 53. The eleventh locator byte would be the
    // 0x35 of the length, and no status fits. Count and stored length are both 0, so the entry
    // count limit does not object.
    v.resize(2 + 86, 0xAB);
    v.insert(v.end(), 31, 'c');
    v.insert(v.end(), {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    v.insert(v.end(), {0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 'P', 'E', 'n', 'd'});
    cases.push_back({"end record overlapping its trailer", v});
  }
  for (const auto& c : cases) EXPECT_FALSE(find(c.volume).has_value()) << c.what;
}

// In a raw catalogue the count times the smallest entry, 43 bytes for P and 29 for A, may not
// exceed the stored length: 2 * 43 = 86 fits in 86 but not in 85. With method 1, 16 entries (688
// bytes, eight times 86) pass and 17 (731 bytes) do not.
TEST(FormatFinder, EntryCountBoundaries) {
  struct Case {
    char origin;
    std::uint32_t count;
    std::uint8_t storedLength;
    std::uint8_t method;
    bool accepted;
  };
  const Case cases[] = {
      {'P', 2, 86, 0, true},   {'P', 2, 85, 0, false}, {'A', 3, 87, 0, true},
      {'A', 3, 86, 0, false},  {'P', 0, 0, 0, true},   {'P', 16, 86, 1, true},
      {'P', 17, 86, 1, false},
  };
  for (const auto& c : cases) {
    EndRecord r;
    r.marker = {static_cast<std::uint8_t>(c.origin), 'E', 'n', 'd'};
    r.entryCount = c.count;
    // The stream keeps its 86 bytes even where 87 is stored: the count is held against this field,
    // not against the bytes present.
    r.locator[6] = c.storedLength;
    r.locator[10] = c.method;
    EXPECT_EQ(find(volumeWith(r)).has_value(), c.accepted)
        << c.origin << " " << c.count << " in " << int(c.storedLength);
  }
}

}  // namespace
}  // namespace pavek
