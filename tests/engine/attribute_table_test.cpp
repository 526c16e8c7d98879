// The attribute table's bytes, built by hand from its layout, and what a reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/attribute_record.h"
#include "engine/attribute_table.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low n bytes of v, lowest first: le(out, 16, 2) gives 10 00 in hexadecimal. Negative
// numbers are passed cast to unsigned and come out in two's complement.
void le(Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void text(Bytes& out, const std::string& s) {
  for (const char c : s) out.push_back(static_cast<std::uint8_t>(c));
}

// Eight bytes of mark, then version, header size and row count: 8 + 2 + 2 + 4 = 16. The size is
// written but not acted on, so a test that claims 20 must append the four extra bytes itself.
Bytes header(std::uint32_t rows, std::uint16_t version = 1, std::uint16_t size = 16) {
  Bytes out;
  text(out, "PAVEKATR");
  le(out, version, 2);
  le(out, size, 2);
  le(out, rows, 4);
  return out;
}

// The 47-byte core of a row.
Bytes core(std::uint8_t kind, std::uint32_t entry, std::uint16_t mode, std::uint32_t uid,
           std::uint32_t gid, std::int64_t mtime, std::uint32_t mtimeNs, std::int64_t atime,
           std::uint32_t atimeNs, std::uint64_t size) {
  Bytes out;
  le(out, kind, 1);
  le(out, entry, 4);
  le(out, mode, 2);
  le(out, uid, 4);
  le(out, gid, 4);
  le(out, static_cast<std::uint64_t>(mtime), 8);
  le(out, mtimeNs, 4);
  le(out, static_cast<std::uint64_t>(atime), 8);
  le(out, atimeNs, 4);
  le(out, size, 8);
  return out;
}

// Tag, 32-bit length, value: a field costs 5 bytes beyond its value, so the path "dir" takes 8.
Bytes field(std::uint8_t tag, const Bytes& value) {
  Bytes out;
  le(out, tag, 1);
  le(out, value.size(), 4);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}
Bytes field(std::uint8_t tag, const std::string& value) {
  return field(tag, Bytes(value.begin(), value.end()));
}

// The length in front counts the core and the fields but not its own 4 bytes: a core with the path
// "dir" gives 47 + 8 = 55.
Bytes row(std::initializer_list<Bytes> parts) {
  Bytes body;
  for (const auto& p : parts) body.insert(body.end(), p.begin(), p.end());
  Bytes out;
  le(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 2150-01-01 00:00:00 UTC, past what 32 bits of seconds hold.
constexpr std::int64_t k2150 = 5680281600;

// Four rows that between them use path, owner, group, link target, linked row and device numbers.
// Members left unset matter too, since sampleBytes spells out what their defaults pack to.
AttributeTable sample() {
  AttributeTable table;
  AttributeRow file;
  file.kind = AttributeRow::Kind::File;
  file.entry = 0;
  file.mode = 04755;
  file.uid = 1000;
  file.gid = 100;
  file.mtimeSeconds = k2150;
  file.mtimeNanoseconds = 123456789;
  // Nanoseconds count forward from the second, so this is one nanosecond before 1970: a negative
  // time together with the largest fraction.
  file.atimeSeconds = -1;
  file.atimeNanoseconds = 999999999;
  file.size = 5;
  file.path = "d/back\\slash";
  file.owner = "alice";
  file.group = "users";
  table.add(file);
  AttributeRow link;
  link.kind = AttributeRow::Kind::Symlink;
  link.mode = 0777;
  link.path = "d/l";
  link.linkTarget = "../x";
  table.add(link);
  AttributeRow hard;
  hard.kind = AttributeRow::Kind::HardLink;
  // An index into this table's rows, not a catalogue entry: row 0 is the file added first.
  hard.linkRow = 0;
  hard.path = "d/h";
  table.add(hard);
  AttributeRow device;
  device.kind = AttributeRow::Kind::CharDevice;
  device.deviceMajor = 1;
  device.deviceMinor = 3;
  device.path = "null";
  table.add(device);
  return table;
}

// The same four rows by hand. Their kinds are 1, 3, 7 and 5, and entry 0xFFFFFFFF marks a row
// without a catalogue entry. The tags are 1 path, 2 owner, 3 group, 4 link target, 5 linked row,
// and 6 device major and minor.
Bytes sampleBytes() {
  return concat({
      header(4),
      row({core(1, 0, 04755, 1000, 100, k2150, 123456789, -1, 999999999, 5),
           field(1, "d/back\\slash"), field(2, "alice"), field(3, "users")}),
      row({core(3, 0xFFFFFFFF, 0777, 0, 0, 0, 0, 0, 0, 0), field(1, "d/l"), field(4, "../x")}),
      row({core(7, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0), field(1, "d/h"),
           field(5, Bytes{0, 0, 0, 0})}),
      row({core(5, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0), field(1, "null"),
           field(6, Bytes{1, 0, 0, 0, 3, 0, 0, 0})}),
  });
}

// Both directions are held against the handmade bytes, so a mistake made alike in pack and parse
// cannot cancel out.
TEST(AttributeTable, PacksRowsAsTheLayoutSaysAndReadsThemBack) {
  EXPECT_EQ(sample().pack(), sampleBytes());
  const auto parsed = AttributeTable::parse(sampleBytes());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->rows(), sample().rows());
}

TEST(AttributeTable, KeepsRunsAndPiecesAndSkipsFieldsOfALaterVersion) {
  AttributeTable table;
  AttributeRow big;
  big.entry = 2;
  big.size = 1ull << 33;
  big.path = "big";
  big.runs = {{0, 4096}, {1ull << 32, 10}};
  big.pieces = {3, 4};
  table.add(big);
  // Field 7 is a 32-bit count of runs followed by two 64-bit numbers a run, here 4 + 2 * 16 = 36
  // bytes; field 8 is a count followed by 32-bit numbers.
  Bytes runs;
  le(runs, 2, 4);
  for (const std::uint64_t v : {0ull, 4096ull, 1ull << 32, 10ull}) le(runs, v, 8);
  const Bytes expected = concat(
      {header(1), row({core(1, 2, 0, 0, 0, 0, 0, 0, 0, 1ull << 33), field(1, "big"), field(7, runs),
                       field(8, Bytes{2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0})})});
  EXPECT_EQ(table.pack(), expected);
  ASSERT_TRUE(AttributeTable::parse(expected));
  EXPECT_EQ(AttributeTable::parse(expected)->rows(), table.rows());

  // An unknown tag and a longer header are passed over.
  Bytes later = header(1, 1, 20);
  // These four bytes make up the 20 the header claims. A reader that started at offset 16
  // regardless would take them for the row's length.
  le(later, 0xDEADBEEF, 4);
  const Bytes withUnknown = concat({later, row({core(2, 0xFFFFFFFF, 0755, 0, 0, 0, 0, 0, 0, 0),
                                                field(1, "dir"), field(99, "what next")})});
  const auto parsed = AttributeTable::parse(withUnknown);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->rows().size(), 1u);
  EXPECT_EQ(parsed->rows()[0].path, "dir");
  EXPECT_EQ(parsed->rows()[0].kind, AttributeRow::Kind::Directory);
}

// A change time rides in field 9 (seconds i64, nanoseconds u32); rows without it, as sets
// written before it was kept, read with none.
TEST(AttributeTable, KeepsTheChangeTimeInAFieldOfItsOwn) {
  AttributeTable table;
  AttributeRow file;
  file.entry = 0;
  file.mode = 0644;
  file.path = "f";
  file.changeTime = AttributeRow::Time{k2150, 999999999};
  table.add(file);
  AttributeRow dir;
  dir.kind = AttributeRow::Kind::Directory;
  dir.path = "d";
  // Two seconds before 1970 plus one nanosecond; the seconds pack as FE followed by seven FF
  // bytes.
  dir.changeTime = AttributeRow::Time{-2, 1};
  table.add(dir);
  Bytes fileTime;
  le(fileTime, static_cast<std::uint64_t>(k2150), 8);
  le(fileTime, 999999999, 4);
  const Bytes expected = concat(
      {header(2), row({core(1, 0, 0644, 0, 0, 0, 0, 0, 0, 0), field(1, "f"), field(9, fileTime)}),
       row({core(2, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0), field(1, "d"),
            field(9, Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0})})});
  EXPECT_EQ(table.pack(), expected);
  const auto parsed = AttributeTable::parse(expected);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->rows(), table.rows());

  const auto old = AttributeTable::parse(sampleBytes());
  ASSERT_TRUE(old);
  for (const auto& r : old->rows()) EXPECT_FALSE(r.changeTime) << r.path;
}

TEST(AttributeTable, RefusesBytesThatDoNotHoldTogether) {
  const Bytes good =
      concat({header(1), row({core(2, 0xFFFFFFFF, 0755, 0, 0, 0, 0, 0, 0, 0), field(1, "dir")})});
  // The unaltered table must parse first, so that the copies with one byte changed can only fail
  // for that byte.
  ASSERT_TRUE(AttributeTable::parse(good));
  Bytes badMagic = good;
  badMagic[0] = 'X';
  // The row's length and its 10 bytes agree, so what is wrong is only that they fall short of the
  // 47-byte core.
  Bytes shortRow = concat({header(1), Bytes{10, 0, 0, 0}, Bytes(10, 0)});
  Bytes fieldPastRow = good;
  // 16 of header, 4 of row length, 47 of core and 1 of tag lead to offset 68, the low byte of a
  // length that was 3.
  fieldPastRow[16 + 4 + 47 + 1] = 200;  // the path's length runs past the row
  Bytes rowPastEnd = good;
  // The low byte of the first row's length goes from 55 to 250.
  rowPastEnd[16] = 250;
  Bytes badKind = good;
  badKind[16 + 4] = 9;
  Bytes nanoseconds = concat(
      {header(1), row({core(2, 0xFFFFFFFF, 0, 0, 0, 0, 1000000000, 0, 0, 0), field(1, "dir")})});
  const Bytes longPath = concat({header(1), row({core(2, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0),
                                                 field(1, std::string(4097, 'a'))})});
  // The only row is row 0, and its link names row 0.
  const Bytes forwardLink = concat({header(1), row({core(7, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0),
                                                    field(1, "h"), field(5, Bytes{0, 0, 0, 0})})});
  const Bytes runsMiscounted = concat(
      {header(1),
       row({core(1, 0, 0, 0, 0, 0, 0, 0, 0, 0), field(1, "f"), field(7, Bytes{2, 0, 0, 0})})});
  Bytes trailing = good;
  trailing.push_back(0);
  // Twelve bytes, as field 9 wants them, so the fraction alone is at fault; changeShort leaves the
  // fraction out.
  Bytes badChange;
  le(badChange, 0, 8);
  le(badChange, 1000000000, 4);
  const Bytes changeNanoseconds = concat(
      {header(1),
       row({core(2, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0), field(1, "d"), field(9, badChange)})});
  const Bytes changeShort = concat({header(1), row({core(2, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0),
                                                    field(1, "d"), field(9, Bytes(8, 0))})});
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"bad magic", badMagic},
      {"version 2", concat({header(0, 2)})},
      {"header too short", concat({header(0, 1, 12)})},
      {"count past the bytes", header(1000000)},
      {"row shorter than its core", shortRow},
      {"field past its row", fieldPastRow},
      {"row past the table", rowPastEnd},
      {"unknown kind", badKind},
      {"a billion nanoseconds", nanoseconds},
      {"path of 4097 bytes", longPath},
      {"hard link to itself", forwardLink},
      {"runs miscounted", runsMiscounted},
      {"bytes after the last row", trailing},
      {"a change time of a billion nanoseconds", changeNanoseconds},
      {"a change time of 8 bytes", changeShort},
  };
  for (const auto& c : cases) EXPECT_FALSE(AttributeTable::parse(c.bytes)) << c.what;
}

TEST(AttributeTable, SafePathsStayBelowTheDestination) {
  // Dots matter only when they make up a whole component, and a backslash is an ordinary
  // character.
  for (const char* path : {"a", "a/b", "back\\slash", "..a", "a..", ".hidden/x"}) {
    EXPECT_TRUE(AttributeTable::safePath(path)) << path;
  }
  // Strings rather than literals, so that the embedded NUL stays part of the path. Refused are an
  // empty path, an absolute one, components that are empty or only one or two dots, a NUL, and
  // 4097 bytes.
  for (const std::string& path :
       {std::string(""), std::string("/etc/passwd"), std::string(".."), std::string("a/../../x"),
        std::string("a/./b"), std::string("a//b"), std::string("a/"), std::string("a\0b", 3),
        std::string(4097, 'x')}) {
    EXPECT_FALSE(AttributeTable::safePath(path)) << path;
  }
}

TEST(AttributeRecord, FindsRowsByEntryAndRefusesATableThatDoesNotFitItsCatalogue) {
  // The catalogue has 2 entries and the record itself is entry 1, which leaves entry 0 for the
  // file's row.
  const auto record = AttributeRecord::from(sampleBytes(), 2, 1);
  ASSERT_TRUE(record);
  ASSERT_NE(record->forEntry(0), nullptr);
  EXPECT_EQ(record->forEntry(0)->path, "d/back\\slash");
  EXPECT_EQ(record->forEntry(1), nullptr);
  EXPECT_EQ(record->rows().size(), 4u);

  EXPECT_FALSE(AttributeRecord::from(sampleBytes(), 2, 0)) << "a row for the record itself";
  EXPECT_FALSE(AttributeRecord::from(sampleBytes(), 0, 5)) << "an entry the catalogue lacks";
  // With 3 entries and the record at 2, entry 0 is in range; only its second row is wrong.
  AttributeTable twice = sample();
  twice.add(twice.rows()[0]);
  EXPECT_FALSE(AttributeRecord::from(twice.pack(), 3, 2)) << "one entry in two rows";
  AttributeTable toLink;
  AttributeRow dir;
  dir.kind = AttributeRow::Kind::Directory;
  dir.path = "d";
  toLink.add(dir);
  AttributeRow hard;
  hard.kind = AttributeRow::Kind::HardLink;
  hard.path = "h";
  // Row 0 exists and comes before this one, so what is refused is its kind.
  hard.linkRow = 0;
  toLink.add(hard);
  EXPECT_FALSE(AttributeRecord::from(toLink.pack(), 1, 0)) << "a hard link to a directory";
}

// The last entry marked ATTRS=1 wins: entries 0 and 2 give 2, then 0 once entry 2 says ATTRS=2,
// then nothing when entry 0 loses its mark.
TEST(AttributeRecord, IsTheLastEntryMarkedInItsExtraString) {
  std::vector<CatalogueEntry> catalogue(3);
  catalogue[0].extra = ExtraFields::parse("CRC32=00000000;ATTRS=1");
  catalogue[2].extra = ExtraFields::parse("CRC32=00000000;ATTRS=1");
  EXPECT_EQ(AttributeRecord::find(catalogue), 2u);
  catalogue[2].extra = ExtraFields::parse("ATTRS=2");  // a version this reader does not know
  EXPECT_EQ(AttributeRecord::find(catalogue), 0u);
  catalogue[0].extra = ExtraFields();
  EXPECT_FALSE(AttributeRecord::find(catalogue));
}

}  // namespace
}  // namespace pavek
