#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <sys/stat.h>

namespace pavek {

// What tells that a file was written to while the backup read it: its size, and its
// modification and status-change times to the nanosecond.
struct SourceSnapshot {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const SourceSnapshot&) const = default;

  // Of the file at dosPath; nullopt when its status cannot be read.
  static std::optional<SourceSnapshot> of(std::string_view dosPath);
  // Of what stat answered.
  static SourceSnapshot from(const struct stat& st);
};

}  // namespace pavek
