#pragma once

#include <QString>

namespace pavek {

// The frame's string table (indicator labels 32530/32531, system-menu hints), French in the
// resource and translated into the window's language.
class FrameStrings {
 public:
  // The string with that number; empty when there is none.
  static QString get(int id);
};

}  // namespace pavek
