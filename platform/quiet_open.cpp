/*
 * Tries O_NOATIME first and opens again without it only on EPERM; other errors go back unchanged.
 */
#include "platform/quiet_open.h"

#include <fcntl.h>

#include <cerrno>

namespace pavek {

int QuietOpen::at(int directory, const char* path, int flags) {
  const int fd = ::openat(directory, path, flags | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
  return ::openat(directory, path, flags);
}

}  // namespace pavek
