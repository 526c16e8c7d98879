#pragma once

namespace pavek {

// Opens a file to read it without moving its access time where the kernel allows that (the
// file's owner, or root), else as a plain open: a backup reads every file it keeps, and the
// access times it keeps are those from before it came.
class QuietOpen {
 public:
  // As openat(2); flags holds no O_NOATIME.
  static int at(int directory, const char* path, int flags);
};

}  // namespace pavek
