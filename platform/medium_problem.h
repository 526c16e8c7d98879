#pragma once

#include <sys/statvfs.h>

#include <optional>
#include <string>

namespace pavek {

// What keeps the file system mounted at root from taking a volume (writing) or giving one
// (reading), in French with what to do; nullopt when nothing is known against it.
// freeSpaceKnown: the drive has a capacity of its own, so what statvfs says of room is not used.
std::optional<std::string> mediumProblem(const std::string& root, bool writing,
                                         bool freeSpaceKnown = false);
// The same judged from what statvfs said of root.
std::optional<std::string> mediumProblemOf(const struct statvfs& vfs, const std::string& root,
                                           bool writing, bool freeSpaceKnown = false);

}  // namespace pavek
