#include "engine/set_recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "engine/attribute_record.h"
#include "engine/attribute_table.h"
#include "engine/crc32.h"
#include "engine/extra_fields.h"
#include "engine/killed_drive.h"
#include "engine/scrambler.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/file_services.h"
#include "platform/shelf_drive.h"

namespace pavek {

namespace {

// The length of the file at path when it is volume n of the set: its identifier, and the
// length and CRC-32 it had when the writer closed it, if it did.
std::optional<std::uint64_t> volumeOfSet(const UnfinishedSet& set, const std::string& path,
                                         std::uint16_t n) {
  FileHandle file = FileHandle::open(path, "rb");
  std::uint8_t id[kSetIdentifierSize];
  if (!file || file.read(id, sizeof id) != sizeof id || unpackU16(id) != set.setIdentifier) {
    return std::nullopt;
  }
  const auto length = file.length();
  if (!length) return std::nullopt;
  const auto seal = set.sealed.find(n);
  if (seal == set.sealed.end()) return length;
  if (*length != seal->second.length) return std::nullopt;
  Crc32 crc;
  crc.update(id, sizeof id);
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (std::size_t got; (got = file.read(buffer.data(), buffer.size())) > 0;) {
    crc.update(buffer.data(), got);
  }
  if (crc.value() != seal->second.crc) return std::nullopt;
  return length;
}

// The lengths of the volumes that are this set's; the disk of each other one is asked for.
std::map<std::uint16_t, std::uint64_t> volumeLengths(const UnfinishedSet& set,
                                                     const VolumeFinder& findVolume,
                                                     const DiskAsker& askDisk,
                                                     std::uint16_t highest,
                                                     std::vector<std::uint16_t>& missing) {
  std::map<std::uint16_t, std::uint64_t> lengths;
  for (std::uint16_t n = 1; n <= highest; ++n) {
    for (;;) {
      const auto path = findVolume(n);
      const auto length = path ? volumeOfSet(set, *path, n) : std::nullopt;
      if (length) {
        lengths[n] = *length;
        break;
      }
      if (!askDisk || !askDisk(n)) {
        missing.push_back(n);
        break;
      }
    }
  }
  return lengths;
}

// The entry count of a volume written by an earlier recovery of this set (its identifier and an
// end record), nullopt when path is no such volume.
std::optional<std::uint32_t> writtenByRecovery(const UnfinishedSet& set, const std::string& path) {
  FileHandle file = FileHandle::open(path, "rb");
  const auto end = file ? findCatalogue(file) : std::nullopt;
  if (!end || end->setIdentifier != set.setIdentifier) return std::nullopt;
  return end->entryCount;
}

// Whether the whole stored form of locator lies on the volumes, read the way a reader reads
// it: from its offset on, and on at offset 2 of the next volume wherever one ends.
bool storedFormPresent(const Locator& locator,
                       const std::map<std::uint16_t, std::uint64_t>& lengths) {
  std::uint64_t remaining = locator.storedLength;
  std::uint32_t volume = locator.volume;
  std::uint64_t position = locator.offset;
  if (remaining == 0) return true;
  while (remaining > 0) {
    const auto it = lengths.find(static_cast<std::uint16_t>(volume));
    if (volume > 0xffff || it == lengths.end()) return false;
    if (position < it->second) {
      remaining -= std::min(remaining, it->second - position);
    }
    ++volume;
    position = kSetIdentifierSize;
  }
  return true;
}

}  // namespace

std::optional<std::string> recordedVolume(const UnfinishedSet& set, std::uint16_t number) {
  std::optional<std::string> found;
  for (const auto& [n, path] : set.volumes) {
    if (n == number) found = path;  // the last one made under that number
  }
  return found;
}

std::string recoveryFolder(const UnfinishedSet& set) {
  namespace fs = std::filesystem;
  std::uint16_t highest = 0;
  for (const auto& v : set.volumes) highest = std::max(highest, v.first);
  const fs::path folder = fs::path(recordedVolume(set, highest).value_or("")).parent_path();
  if (folder.filename().string().rfind(kShelfStagingPrefix, 0) == 0) {
    return folder.parent_path().string();
  }
  return folder.string();
}

namespace {

// The file named for volume n in folder, letter case aside.
std::optional<std::string> namedIn(const UnfinishedSet& set, const std::string& folder,
                                   std::uint16_t n) {
  namespace fs = std::filesystem;
  char extension[8];
  std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(n));
  const std::string wanted = DosPath::toLower(set.archiveName + extension);
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (DosPath::toLower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) {
      return it->path().string();
    }
  }
  return std::nullopt;
}

}  // namespace

bool holdsVolumeOf(const UnfinishedSet& set, const std::string& folder) {
  for (const auto& [n, path] : set.volumes) {
    const auto found = namedIn(set, folder, n);
    if (found && volumeOfSet(set, *found, n)) return true;
  }
  return false;
}

std::optional<std::string> findVolumeIn(const UnfinishedSet& set, const std::string& folder,
                                        std::uint16_t n) {
  namespace fs = std::filesystem;
  if (auto named = namedIn(set, folder, n)) return named;
  std::error_code ec;
  const auto recorded = recordedVolume(set, n);
  if (!recorded || !fs::is_regular_file(*recorded, ec)) return std::nullopt;
  const fs::path parent = fs::path(*recorded).parent_path();
  if (parent.parent_path() != fs::path(folder) ||
      parent.filename().string().rfind(kShelfStagingPrefix, 0) != 0) {
    return recorded;
  }
  const fs::path into = fs::path(folder) / fs::path(*recorded).filename();
  fs::rename(*recorded, into, ec);
  if (ec) return *recorded;
  // The killed run's disk folder, empty now, goes with it.
  fs::remove(parent, ec);
  return into.string();
}

namespace {

// The last volume found when it already ends with the set's end record.
std::optional<std::string> finishedVolume(const UnfinishedSet& set, const VolumeFinder& findVolume,
                                          std::uint16_t highest) {
  const auto last = findVolume(highest);
  if (!last) return std::nullopt;
  FileHandle file = FileHandle::open(*last, "rb");
  const auto end = file ? findCatalogue(file) : std::nullopt;
  if (end && end->setIdentifier == set.setIdentifier) return last;
  return std::nullopt;
}

// The attribute record of the entries saved, from the rows the work file kept: a file's row
// follows its entry to its new index and goes with it, a further name goes with its first
// one; directories, links and the like stay. Empty when no row stays.
AttributeTable savedAttributes(const UnfinishedSet& set,
                               const std::vector<std::optional<std::uint32_t>>& newIndex,
                               std::uint32_t& lost) {
  AttributeTable table;
  std::vector<std::optional<std::uint32_t>> newRow;
  const auto moved = [&](std::uint32_t entry) -> std::optional<std::uint32_t> {
    return entry < newIndex.size() ? newIndex[entry] : std::nullopt;
  };
  for (const auto& bytes : set.attributeRows) {
    newRow.emplace_back();
    std::optional<AttributeRow> row =
        bytes.size() < 4 ? std::nullopt : AttributeTable::parseRow(std::span(bytes).subspan(4));
    if (!row) {
      ++lost;
      continue;
    }
    if (row->kind == AttributeRow::Kind::File) {
      const auto entry = moved(row->entry);
      if (!entry) continue;  // its data is not in the set
      row->entry = *entry;
      bool whole = true;
      for (std::uint32_t& piece : row->pieces) {
        const auto at = moved(piece);
        whole = whole && at.has_value();
        piece = at.value_or(0);
      }
      if (!whole) continue;
    } else if (row->kind == AttributeRow::Kind::HardLink) {
      if (row->linkRow >= newRow.size() - 1 || !newRow[row->linkRow]) continue;
      row->linkRow = *newRow[row->linkRow];
    }
    newRow.back() = static_cast<std::uint32_t>(table.rows().size());
    table.add(std::move(*row));
  }
  return table;
}

// The record's stored form (raw, scrambled with the set's code) and its catalogue entry, at the
// start of the new last volume; its name is unique among the entries saved, letter case aside.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> attributeRecordEntry(
    const AttributeTable& table, const std::set<std::string>& takenNames, std::string_view code,
    std::uint16_t number) {
  std::vector<std::uint8_t> stored = table.pack();
  const std::uint32_t crc = Crc32::of(stored);
  Scrambler scrambler{std::string(code)};
  scrambler.resetKey();
  if (!scrambler.empty()) scrambler.scramble(stored.data(), stored.size());
  std::string name(AttributeRecord::kName);
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 2; takenNames.count(DosPath::toLower(name)) != 0; ++n) {
    name = stem + "-" + std::to_string(n) + ".bin";
  }
  ExtraFields extra;
  extra.setCrc32(crc);
  extra.set(AttributeRecord::kMarkKey, AttributeRecord::kMarkValue);
  FileStatus status;
  status.st_mode = FileStatus::kRegular | FileStatus::kReadable | FileStatus::kWritable;
  status.st_size = static_cast<std::int32_t>(stored.size());
  status.st_mtime32 = status.st_atime32 = status.st_ctime32 =
      static_cast<std::int32_t>(std::time(nullptr));
  const Locator where{number, static_cast<std::uint32_t>(kSetIdentifierSize),
                      static_cast<std::uint32_t>(stored.size()), 0};
  return {std::move(stored), packEntry(name, where, status, extra.text())};
}

// The new last volume: the set's identifier, what is stored before the catalogue (an attribute
// record, or nothing), the catalogue of the entries saved, the end record.
std::vector<std::uint8_t> lastVolumeBytes(std::uint16_t setIdentifier,
                                          const std::vector<std::uint8_t>& before,
                                          std::vector<std::uint8_t> catalogue, bool checksums,
                                          std::string_view code, std::uint16_t number,
                                          std::uint32_t saved) {
  ExtraFields extra;
  if (checksums) extra.setCrc32(Crc32::of(catalogue));
  Scrambler scrambler{std::string(code)};
  scrambler.resetKey();
  if (!scrambler.empty()) scrambler.scramble(catalogue.data(), catalogue.size());
  const Locator where{number, static_cast<std::uint32_t>(kSetIdentifierSize + before.size()),
                      static_cast<std::uint32_t>(catalogue.size()), 0};
  const auto end =
      packEndRecord(Scrambler::codeCheck(code), where, FileStatus{}, saved, extra.text());
  std::vector<std::uint8_t> volume(kSetIdentifierSize);
  packU16(setIdentifier, volume.data());
  volume.insert(volume.end(), before.begin(), before.end());
  volume.insert(volume.end(), catalogue.begin(), catalogue.end());
  volume.insert(volume.end(), end.begin(), end.end());
  return volume;
}

// Writes the volume at path, over an earlier recovery's one when again; false, with nothing
// of it left and the errno of the step that failed in error, when that failed.
bool writeVolume(const std::vector<std::uint8_t>& volume, const std::string& path, bool again,
                 int& error) {
  // An earlier recovery's volume stays until this one is whole beside it; a new name is made
  // only where no file is.
  const std::string into = again ? path + ".part" : path;
  errno = 0;
  FileHandle out = FileHandle::open(into, "wxb");
  const bool made = out.isOpen();
  bool ok =
      out && out.write(volume.data(), volume.size()) == volume.size() && out.flush() && out.sync();
  if (!ok) error = errno;
  const bool closed = out.close();
  if (ok && !closed) error = errno;
  ok = ok && closed;
  if (ok && again) {
    std::error_code ec;
    std::filesystem::rename(into, path, ec);
    ok = !ec;
    if (ec) error = ec.value();
  }
  if (!ok && made) deleteFile(into);
  return ok;
}

}  // namespace

namespace {

// The catalogue records of the entries whose stored forms are all on the volumes found, and
// where each saved entry now stands.
struct SavedEntries {
  std::vector<std::uint8_t> catalogue;
  bool checksums = false;  // the set was written with them when its entries carry an extra text
  std::vector<std::optional<std::uint32_t>> newIndex;
  std::set<std::string> takenNames;  // stored names of the saved entries, in lower case
};

SavedEntries savedEntries(const UnfinishedSet& set,
                          const std::map<std::uint16_t, std::uint64_t>& lengths, bool rebuild,
                          Recovery& recovery) {
  SavedEntries saved;
  saved.newIndex.resize(set.entries.size());
  for (std::size_t i = 0; i < set.entries.size(); ++i) {
    saved.checksums = saved.checksums || set.records[i].size() > set.entries[i].name.size() + 2 +
                                                                     kLocatorSize + kStatusSize;
    if (rebuild && AttributeRecord::marks(set.entries[i])) continue;
    if (storedFormPresent(set.entries[i].locator, lengths)) {
      saved.catalogue.insert(saved.catalogue.end(), set.records[i].begin(), set.records[i].end());
      saved.newIndex[i] = recovery.saved;
      saved.takenNames.insert(DosPath::toLower(set.entries[i].storedName));
      ++recovery.saved;
    } else {
      ++recovery.dropped;
    }
  }
  return saved;
}

}  // namespace

Recovery recoverSet(const UnfinishedSet& set, const VolumeFinder& findVolume,
                    const std::string& targetFolder, std::string_view code,
                    const DiskAsker& askDisk) {
  Recovery recovery;
  recovery.cutOff = set.cutOff;
  if (!Scrambler::codeMatches(set.codeCheck, code)) {
    recovery.result = RecoveryResult::CodeRefused;
    return recovery;
  }
  std::uint16_t highest = 0;
  for (const auto& v : set.volumes) highest = std::max(highest, v.first);
  if (highest == 0) return recovery;
  if (highest >= kMaxVolume) {
    recovery.result = RecoveryResult::VolumeLimit;
    return recovery;
  }

  // Killed between the end record and the removal of its work file, the set needs nothing.
  if (const auto last = finishedVolume(set, findVolume, highest)) {
    deleteFile(set.workFile);
    clearKilledDrives(set, targetFolder);
    recovery.result = RecoveryResult::Finished;
    recovery.lastVolume = *last;
    return recovery;
  }

  const auto lengths = volumeLengths(set, findVolume, askDisk, highest, recovery.missingVolumes);
  // With the rows of its attribute record in the work file, the record is made anew for the
  // entries saved (one written before the end would name entries by their old places).
  const bool rebuild = !set.attributeRows.empty();
  SavedEntries saved = savedEntries(set, lengths, rebuild, recovery);
  std::vector<std::uint8_t>& catalogue = saved.catalogue;

  const std::uint16_t number = static_cast<std::uint16_t>(highest + 1);
  char extension[8];
  std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(number));
  recovery.lastVolume = targetFolder + "/" + set.archiveName + extension;
  if (recovery.saved == 0) {
    // A work file of no entry has nothing to give, now or later.
    if (set.entries.empty()) deleteFile(set.workFile);
    recovery.result = RecoveryResult::NothingSaved;
    return recovery;
  }
  std::vector<std::uint8_t> before;
  std::uint32_t entries = recovery.saved;
  if (rebuild) {
    const AttributeTable table = savedAttributes(set, saved.newIndex, recovery.attributeRowsLost);
    if (!table.rows().empty()) {
      auto [stored, record] = attributeRecordEntry(table, saved.takenNames, code, number);
      before = std::move(stored);
      catalogue.insert(catalogue.end(), record.begin(), record.end());
      recovery.attributesKept = true;
      ++entries;
    }
  }
  const auto earlier = writtenByRecovery(set, recovery.lastVolume);
  // An earlier recovery's volume is replaced by one that saves more, never by one that saves
  // less (a volume found then and missing now).
  const bool again = earlier && *earlier < entries;
  if (earlier && !again) {
    // Run again with the same volumes missing (or fewer found): nothing more to write. Killed
    // before it removed the work file, an earlier recovery of every entry is finished here.
    recovery.result = RecoveryResult::EarlierKept;
    if (recovery.dropped > 0) return recovery;
    clearKilledDrives(set, targetFolder);
    deleteFile(set.workFile);
    recovery.result = RecoveryResult::Recovered;
    return recovery;
  }
  if (!again && (fileSize(recovery.lastVolume) || isDirectory(recovery.lastVolume))) {
    recovery.result = RecoveryResult::TargetExists;
    return recovery;
  }

  const auto volume = lastVolumeBytes(set.setIdentifier, before, std::move(catalogue),
                                      saved.checksums, code, number, entries);
  if (!writeVolume(volume, recovery.lastVolume, again, recovery.writeError)) {
    recovery.result = RecoveryResult::WriteFailed;
    return recovery;
  }
  // The volumes it needed are out of the killed run's drive: what is left there holds nothing.
  clearKilledDrives(set, targetFolder);
  if (recovery.dropped > 0) {
    recovery.result = RecoveryResult::Partial;
    return recovery;
  }
  deleteFile(set.workFile);
  recovery.result = RecoveryResult::Recovered;
  return recovery;
}

}  // namespace pavek
