/*
 * Turns attribute rows into little-endian bytes and back. Going out, appendRow() adds one row to a
 * byte vector through Writer, so a table can be made whole by pack() or grown from a header row by
 * row, with setRowCount() putting the final count in. Coming in, parse() checks the header, cuts
 * out each row by its size field and hands it to parseRow(), which reads the fixed core and then
 * calls readField() until the row's bytes are used up. Reader bounds each read, and one length
 * that does not fit refuses the whole table.
 */
#include "engine/attribute_table.h"

#include <algorithm>

namespace pavek {

namespace {

// Appends to a vector it holds by reference. The vector may already hold earlier rows, so size()
// and the position patchU32() takes count from the vector's start, not from the current row.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { unsigned64(v, 2); }
  void u32(std::uint32_t v) { unsigned64(v, 4); }
  void u64(std::uint64_t v) { unsigned64(v, 8); }
  void i64(std::int64_t v) { unsigned64(static_cast<std::uint64_t>(v), 8); }
  void bytes(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
  std::size_t size() const { return out_.size(); }
  void patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }

 private:
  void unsigned64(std::uint64_t v, int n) {
    // Low byte first: 0x0102 with n = 2 goes out as 02 01.
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
};

// Reads within a span; every read past its end fails and leaves the reader failed.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - at_; }
  // Failure sticks: after one short read every later one fails and gives zero or empty. Callers
  // can therefore read several values in a row and test ok() once.
  bool need(std::size_t n) {
    if (!ok_ || left() < n) ok_ = false;
    return ok_;
  }
  std::uint64_t unsigned64(int n) {
    if (!need(static_cast<std::size_t>(n))) return 0;
    std::uint64_t v = 0;
    // Starts at the highest byte, so 02 01 comes back as 0x0102.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
    at_ += static_cast<std::size_t>(n);
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(unsigned64(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(unsigned64(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(unsigned64(4)); }
  std::uint64_t u64() { return unsigned64(8); }
  std::int64_t i64() { return static_cast<std::int64_t>(unsigned64(8)); }
  std::string text(std::size_t n) {
    if (!need(n)) return {};
    std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return out;
  }
  std::span<const std::uint8_t> span(std::size_t n) {
    if (!need(n)) return {};
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  // The inner reader has its own position and its own failure flag. Reading past its end does not
  // mark this reader as failed, so the caller must test both.
  Reader sub(std::size_t n) {
    if (!need(n)) return Reader({});
    Reader inner(bytes_.subspan(at_, n));
    at_ += n;
    return inner;
  }
  void fail() { ok_ = false; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The length counts the value alone, without the five bytes of tag and length.
void fieldHead(Writer& w, AttributeTable::Tag tag, std::size_t length) {
  w.u8(static_cast<std::uint8_t>(tag));
  w.u32(static_cast<std::uint32_t>(length));
}

void field(Writer& w, AttributeTable::Tag tag, std::string_view value) {
  fieldHead(w, tag, value.size());
  w.bytes(value);
}

// The range of AttributeRow::Kind; a new kind must widen it, or parseRow() refuses its rows.
bool knownKind(std::uint8_t kind) {
  return kind >= 1 && kind <= 7;
}

bool readField(Reader& row, AttributeRow& out) {
  const auto tag = static_cast<AttributeTable::Tag>(row.u8());
  const std::uint32_t length = row.u32();
  if (!row.ok() || length > row.left()) return false;
  // Moves row past the whole value before the tag is looked at, which is what lets an unknown tag
  // be skipped. A tag that comes twice overwrites its earlier value.
  Reader value = row.sub(length);
  switch (tag) {
    case AttributeTable::Tag::Path:
      if (length > AttributeTable::kMaxPath) return false;
      out.path = value.text(length);
      break;
    case AttributeTable::Tag::Owner:
    case AttributeTable::Tag::Group:
      if (length > AttributeTable::kMaxUserName) return false;
      (tag == AttributeTable::Tag::Owner ? out.owner : out.group) = value.text(length);
      break;
    case AttributeTable::Tag::LinkTarget:
      if (length > AttributeTable::kMaxPath) return false;
      out.linkTarget = value.text(length);
      break;
    case AttributeTable::Tag::LinkRow:
      if (length != 4) return false;
      out.linkRow = value.u32();
      break;
    case AttributeTable::Tag::Device:
      if (length != 8) return false;
      out.deviceMajor = value.u32();
      out.deviceMinor = value.u32();
      break;
    case AttributeTable::Tag::Runs: {
      const std::uint32_t count = value.u32();
      // The count is widened to 64 bits so that the product cannot wrap. Two runs need exactly 32
      // bytes after the count; as this is tested before resize(), the memory taken stays in
      // proportion to the bytes present.
      if (!value.ok() || value.left() != std::uint64_t{count} * 16) return false;
      out.runs.resize(count);
      for (auto& run : out.runs) {
        run.offset = value.u64();
        run.length = value.u64();
      }
      break;
    }
    case AttributeTable::Tag::Pieces: {
      const std::uint32_t count = value.u32();
      // Same rule as for runs with four bytes each: three pieces make a field length of 16, count
      // included.
      if (!value.ok() || value.left() != std::uint64_t{count} * 4) return false;
      out.pieces.resize(count);
      for (auto& piece : out.pieces) piece = value.u32();
      break;
    }
    case AttributeTable::Tag::ChangeTime: {
      if (length != 12) return false;
      AttributeRow::Time time;
      time.seconds = value.i64();
      time.nanoseconds = value.u32();
      if (time.nanoseconds >= 1000000000u) return false;
      out.changeTime = time;
      break;
    }
    default:
      break;  // a later version's field: skipped
  }
  return value.ok();
}

}  // namespace

bool AttributeTable::safePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPath || path.front() == '/') return false;
  if (path.find('\0') != std::string_view::npos) return false;
  // Takes one component per turn: "a/b" gives "a", then "b", where no "/" is found and the loop
  // breaks.
  while (!path.empty()) {
    const std::size_t cut = path.find('/');
    const std::string_view part = path.substr(0, cut);
    if (part.empty() || part == "." || part == "..") return false;
    if (cut == std::string_view::npos) break;
    path = path.substr(cut + 1);
    // Without this test the loop condition would end the walk on "a/" and the path would be
    // accepted.
    if (path.empty()) return false;  // a trailing "/"
  }
  return true;
}

std::vector<std::uint8_t> AttributeTable::packRow(const AttributeRow& row) {
  std::vector<std::uint8_t> out;
  appendRow(row, out);
  return out;
}

void AttributeTable::appendRow(const AttributeRow& row, std::vector<std::uint8_t>& out) {
  Writer w(out);
  const std::size_t sizeAt = w.size();
  // Holds the place of the row's size, which is known only once the optional fields are written.
  w.u32(0);
  // The core's order and widths must match the reads in parseRow(), and their sum must stay
  // kRowCoreSize.
  w.u8(static_cast<std::uint8_t>(row.kind));
  w.u32(row.entry);
  w.u16(row.mode);
  w.u32(row.uid);
  w.u32(row.gid);
  w.i64(row.mtimeSeconds);
  w.u32(row.mtimeNanoseconds);
  w.i64(row.atimeSeconds);
  w.u32(row.atimeNanoseconds);
  w.u64(row.size);
  field(w, Tag::Path, row.path);
  // An empty name is left out, and reads back as empty because that is the member's default.
  if (!row.owner.empty()) field(w, Tag::Owner, row.owner);
  if (!row.group.empty()) field(w, Tag::Group, row.group);
  if (row.changeTime) {
    fieldHead(w, Tag::ChangeTime, 12);
    w.i64(row.changeTime->seconds);
    w.u32(row.changeTime->nanoseconds);
  }
  if (row.kind == AttributeRow::Kind::Symlink) field(w, Tag::LinkTarget, row.linkTarget);
  if (row.kind == AttributeRow::Kind::HardLink) {
    fieldHead(w, Tag::LinkRow, 4);
    w.u32(row.linkRow);
  }
  if (row.kind == AttributeRow::Kind::CharDevice || row.kind == AttributeRow::Kind::BlockDevice) {
    fieldHead(w, Tag::Device, 8);
    w.u32(row.deviceMajor);
    w.u32(row.deviceMinor);
  }
  if (!row.runs.empty()) {
    fieldHead(w, Tag::Runs, 4 + row.runs.size() * 16);
    w.u32(static_cast<std::uint32_t>(row.runs.size()));
    for (const auto& run : row.runs) {
      w.u64(run.offset);
      w.u64(run.length);
    }
  }
  if (!row.pieces.empty()) {
    fieldHead(w, Tag::Pieces, 4 + row.pieces.size() * 4);
    w.u32(static_cast<std::uint32_t>(row.pieces.size()));
    for (const std::uint32_t piece : row.pieces) w.u32(piece);
  }
  // Counts from sizeAt, as out may hold other rows, and leaves out the size field itself. A file
  // row with path "a" and no other field has 47 + 5 + 1 = 53 here and takes 57 bytes in all.
  w.patchU32(sizeAt, static_cast<std::uint32_t>(w.size() - sizeAt - 4));
}

void AttributeTable::appendHeader(std::uint32_t rowCount, std::vector<std::uint8_t>& out) {
  Writer w(out);
  w.bytes(kMagic);
  w.u16(kVersion);
  w.u16(static_cast<std::uint16_t>(kHeaderSize));
  w.u32(rowCount);
}

void AttributeTable::setRowCount(std::span<std::uint8_t> table, std::uint32_t rowCount) {
  for (std::size_t i = 0; i < 4; ++i) {
    // The count is the header's last field, bytes 12 to 15, so table must hold at least
    // kHeaderSize bytes.
    table[kHeaderSize - 4 + i] = static_cast<std::uint8_t>(rowCount >> (8 * i));
  }
}

std::vector<std::uint8_t> AttributeTable::pack() const {
  std::vector<std::uint8_t> out;
  appendHeader(static_cast<std::uint32_t>(rows_.size()), out);
  for (const AttributeRow& row : rows_) appendRow(row, out);
  return out;
}

std::optional<AttributeRow> AttributeTable::parseRow(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRowCoreSize) return std::nullopt;
  Reader row(bytes);
  AttributeRow out;
  const std::uint8_t kind = row.u8();
  if (!knownKind(kind)) return std::nullopt;
  out.kind = static_cast<AttributeRow::Kind>(kind);
  out.entry = row.u32();
  // Keeps the 12 permission bits and drops whatever else the stored value carries.
  out.mode = static_cast<std::uint16_t>(row.u16() & 07777);
  out.uid = row.u32();
  out.gid = row.u32();
  out.mtimeSeconds = row.i64();
  out.mtimeNanoseconds = row.u32();
  out.atimeSeconds = row.i64();
  out.atimeNanoseconds = row.u32();
  out.size = row.u64();
  if (out.mtimeNanoseconds >= 1000000000u || out.atimeNanoseconds >= 1000000000u) {
    return std::nullopt;
  }
  // Ends for any input: each turn either uses at least the five bytes of a field's head or fails.
  while (row.ok() && row.left() > 0) {
    if (!readField(row, out)) return std::nullopt;
  }
  if (!row.ok()) return std::nullopt;
  return out;
}

std::optional<AttributeTable> AttributeTable::parse(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  // Input shorter than the magic gives an empty text here, which does not match either.
  if (r.text(kMagic.size()) != kMagic) return std::nullopt;
  const std::uint16_t version = r.u16();
  const std::uint16_t headerSize = r.u16();
  const std::uint32_t count = r.u32();
  if (!r.ok() || version != kVersion || headerSize < kHeaderSize) return std::nullopt;
  // A header size of 20 skips 4 bytes here, so the rows are found where that header says they
  // start.
  r.sub(headerSize - kHeaderSize);  // a later header's additions
  // Each row takes at least its size field and its core: a count the bytes cannot hold is
  // refused before anything is reserved for it.
  if (!r.ok() || std::uint64_t{count} * (4 + kRowCoreSize) > r.left()) return std::nullopt;
  AttributeTable table;
  table.rows_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t size = r.u32();
    if (!r.ok() || size < kRowCoreSize || size > r.left()) return std::nullopt;
    auto out = parseRow(r.span(size));
    if (!out) return std::nullopt;
    // Tested here because only this loop knows the row's own index. A link can point only to an
    // earlier row, so row 0 is never a hard link.
    if (out->kind == AttributeRow::Kind::HardLink && out->linkRow >= i) return std::nullopt;
    table.rows_.push_back(std::move(*out));
  }
  // Bytes left after the last counted row refuse the table, so the count and the data must agree
  // exactly.
  if (r.left() != 0) return std::nullopt;
  return table;
}

}  // namespace pavek
