/*
 * Reduces what stat or fstat reports to the 16-bit status record. The three public entries differ
 * in where they get the stat data and the drive letter; all end in fromStat, which fills the
 * record, and user, group and inode numbers stay 0.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

#include "platform/dos_path.h"

namespace pavek {

namespace {

FileStatus fromStat(const struct stat& st, std::int16_t drive) {
  FileStatus s;
  s.st_dev = drive;
  s.st_rdev = drive;
  s.st_nlink = 1;
  s.st_mode = FileStatus::kReadable;
  if (S_ISDIR(st.st_mode)) s.st_mode |= FileStatus::kDirectory | FileStatus::kSearchable;
  if (S_ISREG(st.st_mode)) s.st_mode |= FileStatus::kRegular;
  // A writable regular file ends up as 0x8180 and a writable directory as 0x41C0.
  if ((st.st_mode & S_IWUSR) != 0) s.st_mode |= FileStatus::kWritable;
  // The record holds 32 bits; callers refuse files that do not fit before they get here.
  s.st_size = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size));
  const auto mtime = static_cast<std::int32_t>(st.st_mtime);
  // The modification time fills all three fields, so merely reading a file does not change its
  // record.
  s.st_atime32 = mtime;
  s.st_mtime32 = mtime;
  s.st_ctime32 = mtime;
  return s;
}

}  // namespace

std::optional<FileStatus> fileStatus(std::string_view path) {
  struct stat st {};
  std::string host;
  const bool found = DosPath::lookAt(path, [&](const std::string& p) {
    host = p;
    return ::stat(p.c_str(), &st) == 0;
  });
  if (!found) return std::nullopt;
  char letter = DosPath::driveLetter(path);
  if (letter == 0) {
    // A host path carries no letter, so it is mapped back to a drive. 'c' becomes 2; with no drive
    // found the number is 0, the same as for a.
    if (auto dos = DosPath::fromHost(host)) letter = (*dos)[0];
  }
  return fromStat(st, letter == 0 ? 0 : static_cast<std::int16_t>(letter - 'a'));
}

FileStatus fileStatusOf(const struct stat& st, char driveLetter) {
  return fromStat(st, driveLetter == 0 ? 0 : static_cast<std::int16_t>(driveLetter - 'a'));
}

std::optional<FileStatus> fileStatus(std::FILE* file) {
  struct stat st {};
  if (file == nullptr || ::fstat(::fileno(file), &st) != 0) return std::nullopt;
  return fromStat(st, 0);
}

}  // namespace pavek
