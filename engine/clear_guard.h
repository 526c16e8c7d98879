#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// Why a folder must not be emptied by quick clear before a backup.
enum class ClearRefusal {
  None,
  IsSource,        // the folder is one of the sources
  HoldsSource,     // a source lies inside the folder
  InsideSource,    // the folder lies inside a source directory
  HomeDirectory,   // the user's home directory, or a folder holding it
  FileSystemRoot,  // "/"
};

struct ClearVerdict {
  ClearRefusal refusal = ClearRefusal::None;
  std::string source;  // the source concerned, as given
};

// Whether the folder (a host path) may be emptied before backing up sources (host paths).
// Links are resolved: a source that is a link counts both as the link and as what it names.
// Quick clear itself never follows a link, so a link inside the folder is no concern.
ClearVerdict checkClear(std::string_view folder, const std::vector<std::string>& sources);

}  // namespace pavek
