#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include <sys/stat.h>

namespace pavek {

// The fields of the classic 16-bit file-status record that backup sets carry.
struct FileStatus {
  std::int16_t st_dev = 0;
  std::uint16_t st_ino = 0;
  std::uint16_t st_mode = 0;
  std::int16_t st_nlink = 1;
  std::int16_t st_uid = 0;
  std::int16_t st_gid = 0;
  std::int16_t st_rdev = 0;
  std::int32_t st_size = 0;
  // The C library defines st_atime and its kin as macros, hence the suffix.
  std::int32_t st_atime32 = 0;
  std::int32_t st_mtime32 = 0;
  std::int32_t st_ctime32 = 0;

  static constexpr std::uint16_t kRegular = 0x8000;
  static constexpr std::uint16_t kDirectory = 0x4000;
  static constexpr std::uint16_t kReadable = 0x0100;
  static constexpr std::uint16_t kWritable = 0x0080;
  static constexpr std::uint16_t kSearchable = 0x0040;

  bool operator==(const FileStatus&) const = default;
};

// Status of a path (DOS or host); st_dev and st_rdev are the drive number, 0 for a.
std::optional<FileStatus> fileStatus(std::string_view path);
// Status of an open file; its drive is not known, so st_dev is 0.
std::optional<FileStatus> fileStatus(std::FILE* file);
// The status record of what stat answered for a file on the drive of that letter (lower case,
// 0 for none).
FileStatus fileStatusOf(const struct stat& st, char driveLetter);

}  // namespace pavek
