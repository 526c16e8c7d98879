#pragma once

#include <string>
#include <vector>

namespace pavek::cli {

// Removes, below the folder root, what an incremental set says was deleted (entry names,
// "dir\file", and folders, "dir\sub\"), as IncrementDeletions does, naming on standard error
// what is left alone. Answers how many names could not be removed.
std::size_t applyDeletions(const std::string& root, const std::vector<std::string>& names);

}  // namespace pavek::cli
