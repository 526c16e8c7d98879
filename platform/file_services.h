#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// DOS attribute bits as listings report them. On Linux: directory = a directory, read-only =
// the owner lacks write permission; hidden and archive never occur. A symbolic link to a
// directory, or one that dangles, is reported as a system file of size 0, so that ordinary
// listings leave it out and nothing walks through it.
namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace attr

struct DirEntry {
  std::string name;  // as the file system stores it
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;
};

// Lists a directory given as a pattern "d:\dir\*.*" (or "d:\*.*" for a root). Normal and
// read-only entries are always listed; hidden, system, directory and volume-label entries only
// when their bit is in mask. A subdirectory lists "." and ".." first; a drive root has neither.
// Names holding a backslash are left out. Answers false when the directory cannot be read.
bool listDirectory(std::string_view pattern, std::uint8_t mask, std::vector<DirEntry>& out);

// Free space of drive number n (1 = a): clusters available, sectors per cluster, bytes per
// sector. nullopt is the invalid-drive mark.
struct DiskFree {
  std::uint64_t availableClusters = 0;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t bytesPerSector = 512;
  std::uint64_t bytes() const { return availableClusters * sectorsPerCluster * bytesPerSector; }
};
std::optional<DiskFree> diskFree(int driveNumber);

// Attributes of an entry; making writable clears 0x01, making read-only sets it. Neither ever
// follows a symbolic link (a link has no permissions of its own: both succeed on it).
std::optional<std::uint8_t> readAttributes(std::string_view path);
bool makeWritable(std::string_view path);
bool makeReadOnly(std::string_view path);
// Sets the modification and access times of an entry to seconds since 1970-01-01 00:00:00
// UTC; a symbolic link is not followed.
bool setModificationTime(std::string_view path, std::int64_t seconds);

bool makeDirectory(std::string_view path);
bool removeDirectory(std::string_view path);  // an empty directory only; never a link's target
bool deleteFile(std::string_view path);       // a link is removed itself
bool exists(std::string_view path);           // any entry, a dangling link included
bool isDirectory(std::string_view path);      // follows links
bool isSymbolicLink(std::string_view path);
// Whether this process may write an existing entry.
bool isWritable(std::string_view path);

// What lstat tells of one entry, links not followed.
struct EntryInfo {
  bool directory = false;
  bool regular = false;
  bool link = false;
  unsigned permissions = 0;  // the mode's low twelve bits
  unsigned owner = 0;
  unsigned group = 0;
};
std::optional<EntryInfo> entryInfo(std::string_view path);
// The permissions a file created now gets: read and write for all, less the umask.
unsigned newFilePermissions();
// Makes one directory; true also when a directory (not a link) of that name is there already.
bool ensureDirectory(std::string_view path);
// Sets the permission bits of an entry (never through a link).
bool setPermissions(std::string_view path, unsigned permissions);
// Puts from in the place of to, in one step, replacing whatever file was there.
bool replaceFile(std::string_view from, std::string_view to);

// Opens a DOS or host path with fopen's modes. Reading never opens a directory.
std::FILE* openFile(std::string_view path, const char* mode);
// Length in bytes of an open file (its position is kept); nullopt on failure.
std::optional<std::uint64_t> fileLength(std::FILE* file);
// Size in bytes of a regular file (links followed); nullopt when there is none.
std::optional<std::uint64_t> fileSize(std::string_view path);

// A fresh file named "<prefix>XXXXXX" in the temporary directory ($TMPDIR, else /tmp), created
// exclusively and left empty, so two calls never answer the same name. Host path; empty string
// on failure.
std::string temporaryName(std::string_view prefix = "PAVEK");

// From now on a write past the process's file-size limit fails with EFBIG instead of ending
// the process with SIGXFSZ.
void ignoreFileSizeSignal();

// Flushes a file and the directory holding it to the medium.
bool syncFile(std::FILE* file, std::string_view path);

}  // namespace pavek
