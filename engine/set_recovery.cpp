#include "engine/set_recovery.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/crc32.h"
#include "engine/extra_fields.h"
#include "engine/scrambler.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/file_services.h"
#include "platform/shelf_drive.h"

namespace pavek {

namespace {

// The lengths of the volumes that are there and carry the set's identifier.
std::map<std::uint16_t, std::uint64_t> volumeLengths(const UnfinishedSet& set,
                                                     const VolumeFinder& findVolume,
                                                     std::uint16_t highest) {
  std::map<std::uint16_t, std::uint64_t> lengths;
  for (std::uint16_t n = 1; n <= highest; ++n) {
    const auto path = findVolume(n);
    if (!path) continue;
    FileHandle file = FileHandle::open(*path, "rb");
    std::uint8_t id[kSetIdentifierSize];
    if (!file || file.read(id, sizeof id) != sizeof id || unpackU16(id) != set.setIdentifier) {
      continue;
    }
    if (const auto length = file.length()) lengths[n] = *length;
  }
  return lengths;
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

std::optional<std::string> findVolumeIn(const UnfinishedSet& set, const std::string& folder,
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
  const auto recorded = recordedVolume(set, n);
  if (!recorded || !fs::is_regular_file(*recorded, ec)) return std::nullopt;
  const fs::path parent = fs::path(*recorded).parent_path();
  if (parent.parent_path() != fs::path(folder) ||
      parent.filename().string().rfind(kShelfStagingPrefix, 0) != 0) {
    return recorded;
  }
  const fs::path into = fs::path(folder) / fs::path(*recorded).filename();
  fs::rename(*recorded, into, ec);
  return ec ? *recorded : into.string();
}

Recovery recoverSet(const UnfinishedSet& set, const VolumeFinder& findVolume,
                    const std::string& targetFolder, std::string_view code) {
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
  if (const auto last = findVolume(highest)) {
    FileHandle file = FileHandle::open(*last, "rb");
    const auto end = file ? findCatalogue(file) : std::nullopt;
    if (end && end->setIdentifier == set.setIdentifier) {
      deleteFile(set.workFile);
      recovery.result = RecoveryResult::Finished;
      recovery.lastVolume = *last;
      return recovery;
    }
  }

  const auto lengths = volumeLengths(set, findVolume, highest);
  std::vector<std::uint8_t> catalogue;
  bool checksums = false;  // the set was written with them when its entries carry an extra text
  for (std::size_t i = 0; i < set.entries.size(); ++i) {
    checksums = checksums ||
                set.records[i].size() > set.entries[i].name.size() + 2 + kLocatorSize + kStatusSize;
    if (storedFormPresent(set.entries[i].locator, lengths)) {
      catalogue.insert(catalogue.end(), set.records[i].begin(), set.records[i].end());
      ++recovery.saved;
    } else {
      ++recovery.dropped;
    }
  }

  const std::uint16_t number = static_cast<std::uint16_t>(highest + 1);
  char extension[8];
  std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(number));
  recovery.lastVolume = targetFolder + "/" + set.archiveName + extension;
  if (fileSize(recovery.lastVolume) || isDirectory(recovery.lastVolume)) {
    recovery.result = RecoveryResult::TargetExists;
    return recovery;
  }

  ExtraFields extra;
  if (checksums) extra.setCrc32(Crc32::of(catalogue));
  Scrambler scrambler{std::string(code)};
  scrambler.resetKey();
  if (!scrambler.empty()) scrambler.scramble(catalogue.data(), catalogue.size());
  const Locator where{number, static_cast<std::uint32_t>(kSetIdentifierSize),
                      static_cast<std::uint32_t>(catalogue.size()), 0};
  const auto end =
      packEndRecord(Scrambler::codeCheck(code), where, FileStatus{}, recovery.saved, extra.text());
  std::vector<std::uint8_t> volume(kSetIdentifierSize);
  packU16(set.setIdentifier, volume.data());
  volume.insert(volume.end(), catalogue.begin(), catalogue.end());
  volume.insert(volume.end(), end.begin(), end.end());

  FileHandle out = FileHandle::open(recovery.lastVolume, "wxb");
  bool ok =
      out && out.write(volume.data(), volume.size()) == volume.size() && out.flush() && out.sync();
  ok = out.close() && ok;
  if (!ok) {
    deleteFile(recovery.lastVolume);
    recovery.result = RecoveryResult::WriteFailed;
    return recovery;
  }
  deleteFile(set.workFile);
  recovery.result = RecoveryResult::Recovered;
  return recovery;
}

}  // namespace pavek
