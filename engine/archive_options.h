#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pavek {

// What a backup is asked to do, read from the dialog's check boxes and fields (or the command
// line) when the command runs.
struct ArchiveOptions {
  // Drive letter, ":\", archive name and a full stop: "a:\pak.".
  std::string basePath;
  // The target drive, lower case.
  char driveLetter = 'a';
  // How many items will be passed to AddFile (the range of the file gauge).
  std::uint16_t fileCount = 0;
  // Ask for a protection code and scramble every stored form with it.
  bool protect = false;
  // Try compression on every file until one does not shrink.
  bool compress = false;
  // Empty the target disk before each volume file is created.
  bool quickClear = false;
  // Entry names keep the directory path below the drive.
  bool tree = false;
  // Put the CRC-32 of each file, and of the catalogue, into the extra strings. Off, the set is
  // the plain form with empty extra strings.
  bool checksums = true;
  // With compress: a file that does not shrink is stored raw and compression is tried again
  // on the next one; the catalogue is compressed when that makes it smaller.
  bool compressEach = false;
  // The bytes of every file to be written, for the progress window's figures (0: not known).
  std::uint64_t totalBytes = 0;
  // Worker threads that compress the next files while the writer writes, or without compress
  // read them (1: none; 0: one per core, at most 8); the set is the same whatever the number.
  unsigned threads = 0;
  // Keep what the plain records cannot say (modes, owners, times, links, empty directories,
  // FIFOs, devices, hard links, any name) in the set's attribute record. Needs checksums: the
  // record is told by a field of its extra string. Off, the set is the plain form.
  bool attributes = false;
  // Without quick clear, asked before a volume is written on a disk that holds volume files
  // of the archive name belonging to another set (DOS paths): true removes them and writes
  // there; false refuses the disk (volume 1: nothing is written, else the disk is asked for
  // again). None: such files are written over.
  std::function<bool(int volume, const std::vector<std::string>& older)> replaceOlderSet = {};
};

}  // namespace pavek
