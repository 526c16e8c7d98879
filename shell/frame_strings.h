#pragma once

#include <QString>

namespace pavek {

// The frame's French string table (indicator labels 32530/32531, system-menu hints).
class FrameStrings {
 public:
  // The string with that number; empty when there is none.
  static QString get(int id);
};

}  // namespace pavek
