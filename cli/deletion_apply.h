#pragma once

#include <string>
#include <vector>

namespace pavek::cli {

// Removes, below the folder root, the files an incremental set says were deleted (entry names,
// "dir\file"). A name that would leave root, or that passes through a symbolic link or reaches
// a folder, is left alone and named. Answers how many could not be removed.
std::size_t applyDeletions(const std::string& root, const std::vector<std::string>& names);

}  // namespace pavek::cli
