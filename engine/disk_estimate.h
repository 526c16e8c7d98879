#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pavek {

// What a backup will write, as known before it starts.
struct BackupSize {
  std::uint64_t fileBytes = 0;   // the files' own lengths
  std::uint64_t entries = 0;     // files that get a catalogue entry
  std::uint64_t nameBytes = 0;   // the entry names' lengths, summed
  std::uint32_t codeLength = 0;  // length of the protection code, 0 when unprotected
  bool compress = false;
};

// A disk of the target drive: its free space when empty and its cluster size.
struct DiskGeometry {
  std::uint64_t capacity = 0;
  std::uint64_t cluster = 512;
};

struct DiskEstimate {
  std::uint32_t disks = 0;  // at most this many; with compression usually fewer
  bool compress = false;    // the count then is an upper bound only
};

// How many disks a backup needs at most: the stored forms at their raw lengths (a file is
// only stored compressed when that is shorter), the catalogue at its longest, the end record,
// and on every volume but the last the room a volume can leave unused (its identifier, the
// block that no longer fitted, the part cluster). nullopt when a disk cannot take one block.
std::optional<DiskEstimate> estimateDisks(const BackupSize& size, const DiskGeometry& disk);

// "1,44 Mo" for the free space of a formatted floppy, else the size in Mo or Go.
std::string diskSizeText(std::uint64_t capacity);

// "Backup : au plus 3 disks de 1,44 Mo", with compression "... (moins avec la compression)".
// While some of the list is still being counted: "Backup : au moins 3 disks de 1,44 Mo
// (comptage en cours)", with compression "... de 1,44 Mo sans la compression (...)".
std::string diskEstimateText(const DiskEstimate& estimate, std::uint64_t capacity,
                             bool counting = false);

}  // namespace pavek
