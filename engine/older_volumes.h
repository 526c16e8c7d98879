#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// The volume files of an archive name ("a:\pak." finds pak.001 ... pak.999, letter case
// aside) in the root of its drive that are no volume of the set being written: a volume of
// that set is numbered below `before` and begins with its identifier. Without an identifier
// every one counts. DOS paths, in name order; links and directories are never taken for one.
std::vector<std::string> olderVolumes(std::string_view basePath,
                                      std::optional<std::uint16_t> setIdentifier, int before);

// "pak.001", "pak.001 et pak.002", "pak.001, pak.002, pak.003 et 4 autres".
std::string olderVolumesText(const std::vector<std::string>& volumes);

// Removes them; false when one could not be removed.
bool removeVolumes(const std::vector<std::string>& volumes);

}  // namespace pavek
