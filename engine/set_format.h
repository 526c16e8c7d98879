#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/extra_fields.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"

namespace pavek {

// Byte layouts of a backup set: locators, status records, catalogue entries and the end
// record. Every integer is little-endian and packed byte by byte.

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kLocatorSize = 11;
inline constexpr std::size_t kStatusSize = 30;
inline constexpr std::size_t kOriginAStatusSize = 16;
inline constexpr std::size_t kSetIdentifierSize = 2;
// Code check zero, extra string zero, locator, status, length, entry count, marker.
inline constexpr std::size_t kEndRecordFixedSize = 53;
inline constexpr std::size_t kEndTrailerSize = 10;  // length, entry count, marker
// An entry name holds at most 79 bytes plus its zero.
inline constexpr std::size_t kMaxEntryName = 79;
inline constexpr std::size_t kEntryStringLimit = 80;
inline constexpr std::size_t kEndStringLimit = 255;
// Smallest entry records: empty name, empty extra string, locator and status part.
inline constexpr std::size_t kMinEntryP = 2 + kLocatorSize + kStatusSize;
inline constexpr std::size_t kMinEntryA = 2 + kLocatorSize + kOriginAStatusSize;

enum class Method : std::uint8_t { Raw = 0, Compressed = 1 };

struct Locator {
  std::uint16_t volume = 1;
  std::uint32_t offset = kSetIdentifierSize;
  std::uint32_t storedLength = 0;
  std::uint8_t method = 0;

  bool operator==(const Locator&) const = default;
};

void packLocator(const Locator& locator, std::uint8_t* out);
Locator unpackLocator(const std::uint8_t* in);

void packStatus(const FileStatus& status, std::uint8_t* out);
FileStatus unpackStatus(const std::uint8_t* in);

// The identifier of a new set: the negation of r (0..32767) modulo 65536.
std::uint16_t setIdentifierFrom(int r);
void packU16(std::uint16_t value, std::uint8_t* out);
void packU32(std::uint32_t value, std::uint8_t* out);
std::uint16_t unpackU16(const std::uint8_t* in);
std::uint32_t unpackU32(const std::uint8_t* in);

// One catalogue entry record of origin 'P': name, 0, extra string (empty unless given), 0,
// locator, status.
std::vector<std::uint8_t> packEntry(std::string_view name, const Locator& locator,
                                    const FileStatus& status, std::string_view extra = {});

struct CatalogueEntry {
  // The full name: the name field, or the long name its extra string rebuilds.
  std::string name;
  // The name field as stored.
  std::string storedName;
  Locator locator;
  FileStatus status;
  // The fields of the entry's extra string (none for sets of other writers).
  ExtraFields extra;
};

// The longest entry record: name and extra string of 80 bytes each, locator and status.
inline constexpr std::size_t kEntryRecordLimit = 2 * kEntryStringLimit + kLocatorSize + kStatusSize;

// Reads the entry record at the front of the bytes of an extracted catalogue and, when it is
// whole, drops it from them. For origin 'A' the 16-byte status part is skipped and the status
// is workFileStatus. False (out unspecified, catalogue as it was) when the bytes end inside
// the record or a name or extra string has no zero within 80 bytes.
bool readEntry(std::span<const std::uint8_t>& catalogue, char origin,
               const FileStatus& workFileStatus, CatalogueEntry& out);

// The end record of origin 'P'. codeCheck is the already scrambled code (no zero byte), empty
// for an unprotected set; extra is the text of its extra string. Its length field counts both.
std::vector<std::uint8_t> packEndRecord(std::string_view codeCheck, const Locator& catalogue,
                                        const FileStatus& workFile, std::uint32_t entryCount,
                                        std::string_view extra = {});

struct SetEnd {
  std::uint16_t setIdentifier = 0;
  std::uint64_t fileLength = 0;
  std::uint16_t length = 0;  // of the end record
  std::uint32_t entryCount = 0;
  char origin = 'P';
  std::string codeCheck;  // scrambled code, empty when unprotected
  ExtraFields extra;      // of the end record's extra string
  Locator catalogue;
};

// True for 'P' or 'A' followed by "End" with each letter in either case, as the end marker
// allows.
bool markerAccepted(const std::uint8_t* marker);

// An end record is at most this long: its length field has 16 bits.
inline constexpr std::size_t kMaxEndRecord = 0xFFFF;

// Finds the end record of a last volume and the catalogue locator in it, from the volume's
// first bytes (its set identifier), its last bytes (at least the end record: kMaxEndRecord
// bytes, or all of a shorter volume) and its length. nullopt when the file is no readable set:
// too short, bad marker or length, a code check or extra string without its zero, a locator
// naming volume 0 or an offset below 2, or an entry count that the catalogue's stored length
// cannot hold.
std::optional<SetEnd> findCatalogue(std::span<const std::uint8_t> head,
                                    std::span<const std::uint8_t> tail, std::uint64_t fileLength);
// The same for a whole volume in memory.
std::optional<SetEnd> findCatalogue(std::span<const std::uint8_t> volume);
// The same for an open volume file; its position is left unspecified.
std::optional<SetEnd> findCatalogue(FileHandle& lastVolume);

// Whether entryCount entry records of the origin can fit in a catalogue stored as locator says
// (a compressed stream yields at most eight bytes per stored byte).
bool entryCountPlausible(std::uint32_t entryCount, char origin, const Locator& catalogue);

}  // namespace pavek
