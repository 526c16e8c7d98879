#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/set_journal.h"

namespace pavek {

enum class RecoveryResult {
  Recovered,     // the new last volume is written; the work file is gone
  Finished,      // the set's last volume already ends with its end record; the work file is gone
  CodeRefused,   // the code does not match the set's
  NoVolume,      // the work file names no volume
  VolumeLimit,   // the set already has 999 volumes
  TargetExists,  // a file of the new volume's name is there already
  WriteFailed,   // the new volume could not be written whole (nothing of it is left)
};

struct Recovery {
  RecoveryResult result = RecoveryResult::NoVolume;
  std::uint32_t saved = 0;    // entries in the new catalogue
  std::uint32_t dropped = 0;  // entries of the work file whose data is not all on the volumes
  std::optional<std::string> cutOff;  // the file being written when the backup ended
  std::string lastVolume;             // host path of the new last volume
};

// Answers the host path of volume n of the set, or nullopt when it cannot be found.
using VolumeFinder = std::function<std::optional<std::string>(std::uint16_t)>;

// Finishes a backup that did not end: writes, as a new last volume in targetFolder (a host
// folder), the catalogue of every entry whose stored form lies whole on the volumes found,
// and an end record, so that those entries restore. code is the set's protection code (empty
// for an unprotected set). On success the work file is removed.
Recovery recoverSet(const UnfinishedSet& set, const VolumeFinder& findVolume,
                    const std::string& targetFolder, std::string_view code);

// The volumes' host paths as the work file recorded them at their creation.
std::optional<std::string> recordedVolume(const UnfinishedSet& set, std::uint16_t number);

// Where the new last volume goes: the folder of the last volume written, or the folder holding
// it when that is the disk folder of a one-folder shelf.
std::string recoveryFolder(const UnfinishedSet& set);

// Volume n in folder (letter case aside), or where it was written; one left in a shelf's disk
// folder inside folder is moved into folder, beside the others, where readers look for it.
std::optional<std::string> findVolumeIn(const UnfinishedSet& set, const std::string& folder,
                                        std::uint16_t n);

}  // namespace pavek
