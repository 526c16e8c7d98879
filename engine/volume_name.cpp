/*
 * Builds volume file names by adding three digits to a base path that ends in a full stop; the
 * overload taking a drive makes that base first.
 */
#include "engine/volume_name.h"

namespace pavek {

std::string volumeBasePath(char driveLetter, std::string_view archiveName) {
  std::string path;
  path += (driveLetter >= 'A' && driveLetter <= 'Z') ? static_cast<char>(driveLetter - 'A' + 'a')
                                                     : driveLetter;
  path += ":\\";
  path += archiveName;
  path += '.';
  return path;
}

std::optional<std::string> volumeName(std::string_view basePath, int number) {
  if (number < 1 || number > kMaxVolume) return std::nullopt;
  std::string path(basePath);
  // For 12 the digits are 12 / 100 = 0, 12 / 10 % 10 = 1 and 12 % 10 = 2.
  path += static_cast<char>('0' + number / 100);
  path += static_cast<char>('0' + number / 10 % 10);
  path += static_cast<char>('0' + number % 10);
  return path;
}

std::optional<std::string> volumeName(char driveLetter, std::string_view archiveName, int number) {
  return volumeName(volumeBasePath(driveLetter, archiveName), number);
}

}  // namespace pavek
