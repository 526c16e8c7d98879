#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pavek {

inline constexpr int kMaxVolume = 999;

// "a:\pak." : drive letter (lower case), colon, backslash, archive name, full stop.
std::string volumeBasePath(char driveLetter, std::string_view archiveName);

// The volume file name: base path followed by the number padded with "0" to three digits.
// nullopt outside 1..999, which three digits cannot name.
std::optional<std::string> volumeName(std::string_view basePath, int number);
// "b:\pak.012" for drive b, archive "pak", volume 12.
std::optional<std::string> volumeName(char driveLetter, std::string_view archiveName, int number);

}  // namespace pavek
