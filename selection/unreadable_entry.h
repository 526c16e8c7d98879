#pragma once

#include <string>

namespace pavek {

// A file or directory left out of the selection because it could not be read: the item text it
// would have had (a directory without its final backslash) and the errno of the failure.
struct UnreadableEntry {
  std::string path;
  int error = 0;
  bool directory = false;
};

// The cause in words: "accès refusé", "introuvable", ...
std::string unreadableCause(int error);

// "c:\dir\f.txt : accès refusé", "c:\dir\sub (répertoire) : accès refusé".
std::string unreadableLine(const UnreadableEntry& entry);

}  // namespace pavek
