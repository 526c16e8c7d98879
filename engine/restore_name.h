#pragma once

#include <string>
#include <string_view>

namespace pavek {

// Entry names as a restore uses them: bytes from the catalogue turned into a name for the host,
// and the test that keeps a restore inside its destination.
class RestoreName {
 public:
  static bool isValidUtf8(std::string_view bytes);
  // Names that are not UTF-8 (sets from other writers of the format) are Windows-1252; valid
  // UTF-8 passes unchanged.
  static std::string toUtf8(std::string_view bytes);
  // A relative name (backslash-separated) that stays below the directory it is joined to: not
  // absolute, no drive letter, no ".." component, no "/" and no NUL.
  static bool staysInside(std::string_view relative);
  // Whether an entry with data under this name has nothing to be restored as: the part after
  // its last backslash is empty or ".".
  static bool givesNoFileName(std::string_view name);
  // The part after the last backslash.
  static std::string_view fileName(std::string_view name);
  // The part up to the last backslash, without it; empty when there is none.
  static std::string_view directoryPart(std::string_view path);
};

}  // namespace pavek
