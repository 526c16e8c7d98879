/*
 * Makes a relative host path absolute and hands back empty, rooted and DOS arguments unchanged, as
 * it does when the current directory cannot be had.
 */
#include "cli/path_argument.h"

#include <filesystem>

#include "platform/dos_path.h"

namespace pavek::cli {

std::string PathArgument(std::string_view argument) {
  if (argument.empty() || argument.front() == '/' || DosPath::isDosPath(argument)) {
    return std::string(argument);
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
  return error ? std::string(argument) : absolute.string();
}

}  // namespace pavek::cli
