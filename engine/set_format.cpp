/*
 * Packs and unpacks the records of a set: locators, file statuses, catalogue entries and the end
 * record that closes the last volume. Numbers are written little-endian at fixed offsets, whatever
 * the byte order or struct padding of the host. Reading starts from the end: findCatalogue takes
 * the record length from the trailer, steps back to the start of the record and gets the
 * catalogue's locator; readEntry then takes catalogue bytes apart one entry at a time. Pack and
 * unpack functions repeat the same offsets, so a change to one side must be made on the other.
 */
#include "engine/set_format.h"

#include "engine/long_name.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pavek {

// Low byte first: 0x1234 is stored as 34 12.
void packU16(std::uint16_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

void packU32(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t unpackU16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t unpackU32(const std::uint8_t* in) {
  // Each byte is widened before its shift, since 0x80 or more moved up 24 places would not fit a
  // signed int.
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

namespace {

void packI16(std::int16_t value, std::uint8_t* out) {
  packU16(static_cast<std::uint16_t>(value), out);
}
void packI32(std::int32_t value, std::uint8_t* out) {
  packU32(static_cast<std::uint32_t>(value), out);
}
std::int16_t unpackI16(const std::uint8_t* in) {
  return static_cast<std::int16_t>(unpackU16(in));
}
std::int32_t unpackI32(const std::uint8_t* in) {
  return static_cast<std::int32_t>(unpackU32(in));
}

// Takes a zero-terminated string of at most limit bytes (zero included) off the front of bytes.
bool takeZeroString(std::span<const std::uint8_t>& bytes, std::size_t limit, std::string& out) {
  // The zero counts towards limit, so the longest text is limit - 1 bytes. On failure out is empty
  // and bytes has not moved.
  out.clear();
  const std::size_t n = std::min(limit, bytes.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] == 0) {
      out.assign(reinterpret_cast<const char*>(bytes.data()), i);
      bytes = bytes.subspan(i + 1);
      return true;
    }
  }
  return false;
}

// Takes n bytes off the front of bytes.
const std::uint8_t* takeBytes(std::span<const std::uint8_t>& bytes, std::size_t n) {
  // Tested before anything is taken, so a null result leaves bytes where it was.
  if (bytes.size() < n) return nullptr;
  const std::uint8_t* taken = bytes.data();
  bytes = bytes.subspan(n);
  return taken;
}

}  // namespace

// Fills eleven bytes without gaps: volume at 0, offset at 2, stored length at 6, method at 10.
void packLocator(const Locator& locator, std::uint8_t* out) {
  packU16(locator.volume, out);
  packU32(locator.offset, out + 2);
  packU32(locator.storedLength, out + 6);
  out[10] = locator.method;
}

Locator unpackLocator(const std::uint8_t* in) {
  Locator locator;
  locator.volume = unpackU16(in);
  locator.offset = unpackU32(in + 2);
  locator.storedLength = unpackU32(in + 6);
  locator.method = in[10];
  return locator;
}

// Fills 30 bytes without gaps: seven 16-bit fields, then four 32-bit ones from offset 14.
void packStatus(const FileStatus& status, std::uint8_t* out) {
  packI16(status.st_dev, out);
  packU16(status.st_ino, out + 2);
  packU16(status.st_mode, out + 4);
  packI16(status.st_nlink, out + 6);
  packI16(status.st_uid, out + 8);
  packI16(status.st_gid, out + 10);
  packI16(status.st_rdev, out + 12);
  packI32(status.st_size, out + 14);
  packI32(status.st_atime32, out + 18);
  packI32(status.st_mtime32, out + 22);
  packI32(status.st_ctime32, out + 26);
}

FileStatus unpackStatus(const std::uint8_t* in) {
  FileStatus status;
  status.st_dev = unpackI16(in);
  status.st_ino = unpackU16(in + 2);
  status.st_mode = unpackU16(in + 4);
  status.st_nlink = unpackI16(in + 6);
  status.st_uid = unpackI16(in + 8);
  status.st_gid = unpackI16(in + 10);
  status.st_rdev = unpackI16(in + 12);
  status.st_size = unpackI32(in + 14);
  status.st_atime32 = unpackI32(in + 18);
  status.st_mtime32 = unpackI32(in + 22);
  status.st_ctime32 = unpackI32(in + 26);
  return status;
}

// Keeps the low 15 bits of r and negates them modulo 65536: 1 gives 65535 and 0x7FFF gives 32769.
// The outer modulo turns the 65536 that comes from 0 into 0, so 1 to 32768 never come out.
std::uint16_t setIdentifierFrom(int r) {
  return static_cast<std::uint16_t>((65536 - (r & 0x7FFF)) % 65536);
}

// Layout: name, zero, extra, zero, locator, status. Neither string may hold a zero byte, or
// readEntry would end it early and take the fields after it from the wrong place; each must also
// be shorter than kEntryStringLimit to be read back.
std::vector<std::uint8_t> packEntry(std::string_view name, const Locator& locator,
                                    const FileStatus& status, std::string_view extra) {
  std::vector<std::uint8_t> out(name.begin(), name.end());
  out.push_back(0);
  out.insert(out.end(), extra.begin(), extra.end());
  out.push_back(0);
  const std::size_t at = out.size();
  out.resize(at + kLocatorSize + kStatusSize);
  packLocator(locator, out.data() + at);
  packStatus(status, out.data() + at + kLocatorSize);
  return out;
}

bool readEntry(std::span<const std::uint8_t>& catalogue, char origin,
               const FileStatus& workFileStatus, CatalogueEntry& out) {
  // Works on a copy of the span, and catalogue moves only once the whole entry is read. After
  // false the caller still stands at the start of the entry, but out may already be partly
  // overwritten.
  std::span<const std::uint8_t> rest = catalogue;
  std::string extra;
  if (!takeZeroString(rest, kEntryStringLimit, out.storedName)) return false;
  if (!takeZeroString(rest, kEntryStringLimit, extra)) return false;
  const std::uint8_t* locator = takeBytes(rest, kLocatorSize);
  if (locator == nullptr) return false;
  const std::uint8_t* status = takeBytes(rest, origin == 'A' ? kOriginAStatusSize : kStatusSize);
  if (status == nullptr) return false;
  out.extra = ExtraFields::parse(extra);
  // Needs out.extra parsed first, as the full name is made from the stored name and those fields.
  out.name = LongName::fullName(out.storedName, out.extra);
  out.locator = unpackLocator(locator);
  // For origin 'A' the status part is skipped: the work file's status stands for it.
  out.status = origin == 'A' ? workFileStatus : unpackStatus(status);
  catalogue = rest;
  return true;
}

std::vector<std::uint8_t> packEndRecord(std::string_view codeCheck, const Locator& catalogue,
                                        const FileStatus& workFile, std::uint32_t entryCount,
                                        std::string_view extra) {
  // Counts the whole record, from the code check to the marker, with both zeros in the fixed part.
  // It is stored in 16 bits and the reader steps back by it from the end of the file, so the two
  // strings must be short enough for it to fit.
  const std::size_t length = codeCheck.size() + extra.size() + kEndRecordFixedSize;
  std::vector<std::uint8_t> out(codeCheck.begin(), codeCheck.end());
  out.push_back(0);  // end of the code check
  out.insert(out.end(), extra.begin(), extra.end());
  out.push_back(0);  // end of the extra string
  const std::size_t at = out.size();
  out.resize(length);
  std::uint8_t* p = out.data() + at;
  packLocator(catalogue, p);
  p += kLocatorSize;
  packStatus(workFile, p);
  p += kStatusSize;
  packU16(static_cast<std::uint16_t>(length), p);
  packU32(entryCount, p + 2);
  std::memcpy(p + 6, "PEnd", 4);
  return out;
}

// Each letter is matched by itself, so "PEnd", "AEND" and "PEnD" pass, while "Pend" fails because
// E is accepted only as a capital.
bool markerAccepted(const std::uint8_t* marker) {
  if (marker[0] != 'P' && marker[0] != 'A') return false;
  static constexpr char kMixed[] = "End";
  static constexpr char kUpper[] = "END";
  for (int i = 0; i < 3; ++i) {
    if (marker[i + 1] != kMixed[i] && marker[i + 1] != kUpper[i]) return false;
  }
  return true;
}

// Bounds the entry count by the smallest size an entry can have. The product is made in 64 bits,
// so a huge count from a damaged record cannot wrap to a small one. A compressed catalogue is
// allowed eight times its stored length: 1000 stored bytes leave room for 8000 bytes of entries.
bool entryCountPlausible(std::uint32_t entryCount, char origin, const Locator& catalogue) {
  const std::uint64_t least = origin == 'A' ? kMinEntryA : kMinEntryP;
  std::uint64_t room = catalogue.storedLength;
  if (catalogue.method == static_cast<std::uint8_t>(Method::Compressed)) room *= 8;
  return static_cast<std::uint64_t>(entryCount) * least <= room;
}

std::optional<SetEnd> findCatalogue(std::span<const std::uint8_t> head,
                                    std::span<const std::uint8_t> tail, std::uint64_t fileLength) {
  SetEnd result;
  result.fileLength = fileLength;
  if (head.size() < kSetIdentifierSize) return std::nullopt;
  result.setIdentifier = unpackU16(head.data());
  // Also keeps the unsigned subtraction from fileLength further down from wrapping.
  if (fileLength < kSetIdentifierSize + kEndRecordFixedSize) return std::nullopt;
  if (tail.size() < kEndTrailerSize || tail.size() > fileLength) return std::nullopt;

  // The trailer sits at a fixed distance from the end: length in two bytes, entry count in four,
  // marker in four. It is read first because only its length tells where the record begins.
  const std::uint8_t* trailer = tail.data() + tail.size() - kEndTrailerSize;
  result.length = unpackU16(trailer);
  result.entryCount = unpackU32(trailer + 2);
  if (!markerAccepted(trailer + 6)) return std::nullopt;
  result.origin = static_cast<char>(trailer[6]);
  // The end record must lie behind the set identifier and hold at least its fixed fields.
  if (result.length < kEndRecordFixedSize || result.length > fileLength - kSetIdentifierSize ||
      result.length > tail.size()) {
    return std::nullopt;
  }

  // The strings and the locator must not run into the trailer.
  std::span<const std::uint8_t> record = tail.last(result.length);
  std::span<const std::uint8_t> fields = record.first(record.size() - kEndTrailerSize);
  std::string extra;
  if (!takeZeroString(fields, kEndStringLimit, result.codeCheck)) return std::nullopt;
  if (!takeZeroString(fields, kEndStringLimit, extra)) return std::nullopt;
  result.extra = ExtraFields::parse(extra);
  // The work file's status follows the locator and is left unread here.
  const std::uint8_t* locator = takeBytes(fields, kLocatorSize);
  if (locator == nullptr) return std::nullopt;
  result.catalogue = unpackLocator(locator);
  // The catalogue cannot start in a volume numbered 0, nor inside the set identifier at the front
  // of a volume.
  if (result.catalogue.volume == 0 || result.catalogue.offset < kSetIdentifierSize) {
    return std::nullopt;
  }
  if (!entryCountPlausible(result.entryCount, result.origin, result.catalogue)) {
    return std::nullopt;
  }
  return result;
}

std::optional<SetEnd> findCatalogue(std::span<const std::uint8_t> volume) {
  // A volume shorter than either part gives a shorter span; the sizes are tested in the overload
  // called.
  return findCatalogue(volume.first(std::min(volume.size(), kSetIdentifierSize)),
                       volume.last(std::min(volume.size(), kMaxEndRecord)), volume.size());
}

// Reads only the two ends of the volume, not what lies between. This moves the handle's position,
// so a caller that reads on must seek first.
std::optional<SetEnd> findCatalogue(FileHandle& lastVolume) {
  if (!lastVolume) return std::nullopt;
  const auto length = lastVolume.length();
  if (!length) return std::nullopt;
  std::array<std::uint8_t, kSetIdentifierSize> head{};
  if (!lastVolume.seek(0)) return std::nullopt;
  // A short read is not refused here: the count goes along, and a head too short for the
  // identifier is turned down by the call below.
  const std::size_t headRead = lastVolume.read(head.data(), head.size());
  // Never more than the file's length, so the seek position cannot wrap below 0.
  const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(*length, kMaxEndRecord));
  std::vector<std::uint8_t> tail(tailSize);
  if (!lastVolume.seek(*length - tailSize)) return std::nullopt;
  // The tail must be complete, because the trailer is looked for at its very end.
  if (lastVolume.read(tail.data(), tail.size()) != tail.size()) return std::nullopt;
  return findCatalogue(std::span<const std::uint8_t>(head.data(), headRead), tail, *length);
}

}  // namespace pavek
