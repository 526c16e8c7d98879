#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace pavek {

// What a directory tree brings to a backup, counted without opening a file: its regular files
// (and links to them), their lengths, and the bytes of the names their entries get.
struct TreeCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t pathBytes = 0;  // names with the tree, below the drive ("docs\a.txt")
  std::uint64_t nameBytes = 0;  // names without it ("a.txt")
  bool complete = false;        // false when cancelled
};

// Counts the tree under host (a host directory) whose DOS item text is dosDirectory (ending
// in a backslash). Directory links are never followed, as an expansion never walks them. Stops
// soon after *cancel becomes true.
TreeCount countTree(const std::string& host, const std::string& dosDirectory,
                    const std::atomic<bool>& cancel);

}  // namespace pavek
