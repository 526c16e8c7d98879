#include "engine/disk_estimate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "engine/set_format.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// A catalogue entry at its longest besides its name: the name's zero, an extra string of the
// most the format allows, the locator and the status record.
constexpr std::uint64_t kEntryOverhead = 1 + kEntryStringLimit + kLocatorSize + kStatusSize;
// A compressed stream: the count table, then at most four bytes of code per byte (the scaled
// counts keep every code well under 32 bits).
constexpr std::uint64_t kCountTableBound = 1024;
constexpr std::uint64_t kCodeBytesPerByte = 4;
// The end record at its longest besides the code: an extra string of the most it holds.
constexpr std::uint64_t kEndRecordLongest = kEndRecordFixedSize + kEndStringLimit - 1;
constexpr std::uint64_t kFreeSpaceLimit = std::numeric_limits<std::int32_t>::max();

struct Format {
  std::uint64_t freeBytes;
  const char* text;
};
constexpr std::array<Format, 5> kFloppies{{{362'496, "360 Ko"},
                                           {730'112, "720 Ko"},
                                           {1'213'952, "1,2 Mo"},
                                           {1'457'664, "1,44 Mo"},
                                           {2'931'712, "2,88 Mo"}}};

std::string withComma(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s(text);
  // French writes a decimal comma.
  const char point = textLanguage() == UiLanguage::English ? '.' : ',';
  for (char& c : s) {
    if (c == '.') c = point;
  }
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == point) s.pop_back();
  return s;
}

}  // namespace

std::optional<DiskEstimate> estimateDisks(const BackupSize& size, const DiskGeometry& disk) {
  const std::uint64_t capacity = std::min(disk.capacity, kFreeSpaceLimit);
  const std::uint64_t cluster = std::max<std::uint64_t>(disk.cluster, 1);
  // A volume is only left for the next when a block (or the end record, shorter than a block)
  // no longer fits: by then it holds more than this much of the stream.
  const std::uint64_t unused = kSetIdentifierSize + kBlockSize + cluster;
  if (capacity <= unused) return std::nullopt;
  const std::uint64_t perVolume = capacity - unused;

  std::uint64_t catalogue = size.nameBytes + size.entries * kEntryOverhead;
  if (size.compress) catalogue = kCountTableBound + catalogue * kCodeBytesPerByte;
  const std::uint64_t stream = size.fileBytes + catalogue + kEndRecordLongest + size.codeLength;
  const std::uint64_t disks = std::max<std::uint64_t>(1, (stream + perVolume - 1) / perVolume);
  DiskEstimate estimate;
  estimate.disks = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(disks, std::numeric_limits<std::uint32_t>::max()));
  estimate.compress = size.compress;
  return estimate;
}

std::string diskSizeText(std::uint64_t capacity) {
  for (const auto& f : kFloppies) {
    if (f.freeBytes == capacity) return tx(f.text);
  }
  constexpr double kMega = 1024.0 * 1024.0;
  const double mega = static_cast<double>(capacity) / kMega;
  if (mega >= 1024.0) return fillIn(tx("%1 Go"), withComma(mega / 1024.0));
  return fillIn(tx("%1 Mo"), withComma(mega));
}

std::string diskEstimateText(const DiskEstimate& estimate, std::uint64_t capacity, bool counting) {
  const auto disks = static_cast<std::int64_t>(estimate.disks);
  std::string text = fillIn(
      counting ? txn(disks, "Backup : au moins %1 disk de %2", "Backup : au moins %1 disks de %2")
               : txn(disks, "Backup : au plus %1 disk de %2", "Backup : au plus %1 disks de %2"),
      disks, diskSizeText(capacity));
  if (counting) {
    return text + (estimate.compress ? tx(" sans la compression") : "") +
           tx(" (comptage en cours)");
  }
  if (estimate.compress) text += tx(" (moins avec la compression)");
  return text;
}

}  // namespace pavek
