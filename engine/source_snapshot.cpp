/*
 * Turns what stat answers for a file into plain integers, so that two snapshots can be compared
 * with ==.
 */
#include "engine/source_snapshot.h"

#include <sys/stat.h>

#include "platform/dos_path.h"

namespace pavek {

std::optional<SourceSnapshot> SourceSnapshot::of(std::string_view dosPath) {
  struct stat st {};
  if (!DosPath::lookAt(dosPath,
                       [&](const std::string& p) { return ::stat(p.c_str(), &st) == 0; })) {
    return std::nullopt;
  }
  return from(st);
}

SourceSnapshot SourceSnapshot::from(const struct stat& st) {
  // Seconds and nanoseconds go into one number: 2 s and 5 ns give 2000000005.
  constexpr std::int64_t kNs = 1000000000;
  return SourceSnapshot{static_cast<std::uint64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
                        static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec};
}

}  // namespace pavek
