#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// What a set keeps beside its plain records: one row per thing backed up (files with data,
// directories, links, FIFOs, devices, hard-link members), with its Linux attributes and its
// exact path. The table is the stored form of one hidden catalogue entry (AttributeRecord says
// which); a plain reader restores it as one file.
//
// Bytes, little-endian, packed by hand:
//   header: "PAVEKATR" (8), version u16 (1), header size u16 (16), row count u32
//   row:    size u32 (bytes after this field), then
//           kind u8, entry u32, mode u16, uid u32, gid u32, mtime s i64, mtime ns u32,
//           atime s i64, atime ns u32, size u64                                (47 bytes)
//           fields: tag u8, length u32, value (unknown tags are skipped)
// A reader checks every length against what is left and refuses the whole table when one
// does not fit.
struct AttributeRow {
  enum class Kind : std::uint8_t {
    File = 1,
    Directory = 2,
    Symlink = 3,
    Fifo = 4,
    CharDevice = 5,
    BlockDevice = 6,
    HardLink = 7,  // another name of the file in row `linkRow`
  };
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

  // A run of data in a sparse file: its bytes are the next `length` of the stored data.
  struct Run {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const Run&) const = default;
  };

  Kind kind = Kind::File;
  // Catalogue index of the entry holding the data (File only); kNoEntry otherwise.
  std::uint32_t entry = kNoEntry;
  std::uint16_t mode = 0;  // the 12 permission bits
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::int64_t mtimeSeconds = 0;
  std::uint32_t mtimeNanoseconds = 0;
  std::int64_t atimeSeconds = 0;
  std::uint32_t atimeNanoseconds = 0;
  std::uint64_t size = 0;  // the file's length (holes included)

  // Relative path, components separated by "/", exact bytes.
  std::string path;
  std::string owner;  // user name, empty when unknown
  std::string group;
  std::string linkTarget;     // Symlink
  std::uint32_t linkRow = 0;  // HardLink
  std::uint32_t deviceMajor = 0;
  std::uint32_t deviceMinor = 0;
  // Sparse file: where its data lies; empty for a file stored whole.
  std::vector<Run> runs;
  // Large file: the further catalogue entries whose data follows the first entry's.
  std::vector<std::uint32_t> pieces;

  // The change time (ctime) the file had when it was read, for a later set to compare; a
  // restore cannot set it. nullopt in rows of sets written before it was kept.
  struct Time {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const Time&) const = default;
  };
  std::optional<Time> changeTime;

  bool operator==(const AttributeRow&) const = default;
};

class AttributeTable {
 public:
  static constexpr std::string_view kMagic = "PAVEKATR";
  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kHeaderSize = 16;
  static constexpr std::size_t kRowCoreSize = 47;
  static constexpr std::size_t kMaxPath = 4096;
  static constexpr std::size_t kMaxUserName = 255;

  enum class Tag : std::uint8_t {
    Path = 1,
    Owner = 2,
    Group = 3,
    LinkTarget = 4,
    LinkRow = 5,
    Device = 6,
    Runs = 7,
    Pieces = 8,
    ChangeTime = 9,  // seconds i64, nanoseconds u32
  };

  AttributeTable() = default;

  std::vector<AttributeRow>& rows() { return rows_; }
  const std::vector<AttributeRow>& rows() const { return rows_; }
  void add(AttributeRow row) { rows_.push_back(std::move(row)); }

  std::vector<std::uint8_t> pack() const;
  // One row as pack() writes it: its size u32, then its core and fields.
  static std::vector<std::uint8_t> packRow(const AttributeRow& row);
  // The same bytes added at the end of out; a table is its header, then its rows so added.
  static void appendRow(const AttributeRow& row, std::vector<std::uint8_t>& out);
  static void appendHeader(std::uint32_t rowCount, std::vector<std::uint8_t>& out);
  // Puts rowCount in the header that starts table.
  static void setRowCount(std::span<std::uint8_t> table, std::uint32_t rowCount);
  // One row from the bytes after its size field; nullopt when they do not hold together. A
  // hard link's first row is not checked here (parse() does).
  static std::optional<AttributeRow> parseRow(std::span<const std::uint8_t> bytes);
  // nullopt when the bytes are not a table of a version this reader knows, or a length does
  // not fit, or a row breaks the rules below.
  static std::optional<AttributeTable> parse(std::span<const std::uint8_t> bytes);

  // A path a restore may create below its destination: not empty, at most kMaxPath bytes,
  // relative, no empty, "." or ".." component, no NUL.
  static bool safePath(std::string_view path);

 private:
  std::vector<AttributeRow> rows_;
};

}  // namespace pavek
