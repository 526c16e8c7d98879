#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/set_journal.h"

namespace pavek {

enum class RecoveryResult {
  Recovered,     // the new last volume is written with every entry; the work file is gone
  Partial,       // the new last volume is written, but entries are missing: the work file stays
  NothingSaved,  // no entry's data is all there: nothing is written, the work file stays
  Finished,      // the set's last volume already ends with its end record; the work file is gone
  CodeRefused,   // the code does not match the set's
  NoVolume,      // the work file names no volume
  VolumeLimit,   // the set already has 999 volumes
  TargetExists,  // a file of the new volume's name is there already
  EarlierKept,   // an earlier recovery's last volume saves as much or more (entries are still
                 // missing): it is kept as it is, and so is the work file
  WriteFailed,   // the new volume could not be written whole (nothing of it is left)
};

struct Recovery {
  RecoveryResult result = RecoveryResult::NoVolume;
  std::uint32_t saved = 0;    // entries in the new catalogue
  std::uint32_t dropped = 0;  // entries of the work file whose data is not all on the volumes
  std::optional<std::string> cutOff;          // the file being written when the backup ended
  std::string lastVolume;                     // host path of the new last volume
  int writeError = 0;                         // errno of WriteFailed
  std::vector<std::uint16_t> missingVolumes;  // not found, or not this set's as recorded
  // The new last volume carries an attribute record for the entries it saves.
  bool attributesKept = false;
  // Rows of that record the work file could not give back (too large for it, or unreadable):
  // those items come back without their attributes.
  std::uint32_t attributeRowsLost = 0;
};

// Answers the host path of volume n of the set, or nullopt when it cannot be found.
using VolumeFinder = std::function<std::optional<std::string>(std::uint16_t)>;

// Asks for the disk holding volume n (the one found is missing or another set's); false when
// the person gives up on it.
using DiskAsker = std::function<bool(std::uint16_t)>;

// Finishes a backup that did not end: writes, as a new last volume in targetFolder (a host
// folder), the catalogue of every entry whose stored form lies whole on the volumes found,
// and an end record, so that those entries restore. A volume counts when it carries the set's
// identifier and, if the work file saw it closed, its length and CRC-32 then; askDisk is asked
// for each one that does not. code is the set's protection code (empty for an unprotected
// set). The work file is removed only when the new last volume holds every entry it records;
// a set with no entry is never written. A new last volume that an earlier recovery of this
// set wrote is written again.
Recovery recoverSet(const UnfinishedSet& set, const VolumeFinder& findVolume,
                    const std::string& targetFolder, std::string_view code,
                    const DiskAsker& askDisk = {});

// The volumes' host paths as the work file recorded them at their creation.
std::optional<std::string> recordedVolume(const UnfinishedSet& set, std::uint16_t number);

// Where the new last volume goes: the folder of the last volume written, or the folder holding
// it when that is the disk folder of a one-folder shelf.
std::string recoveryFolder(const UnfinishedSet& set);

// Volume n in folder (letter case aside), or where it was written; one left in a shelf's disk
// folder inside folder is moved into folder, beside the others, where readers look for it.
std::optional<std::string> findVolumeIn(const UnfinishedSet& set, const std::string& folder,
                                        std::uint16_t n);

// Whether folder holds, under its name, a volume of the set: its identifier, and the length
// and CRC-32 of a volume the writer closed. Volumes copied elsewhere (the disk they were
// written on being full) are found so.
bool holdsVolumeOf(const UnfinishedSet& set, const std::string& folder);

}  // namespace pavek
