/*
 * Asks the environment first and the password database second, keeping absolute paths only, so the
 * list holds none, one or two entries, possibly equal.
 */
#include "platform/home_directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pavek {

std::vector<std::string> homeDirectories() {
  std::vector<std::string> homes;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    homes.emplace_back(home);
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    if (entry->pw_dir[0] == '/') homes.emplace_back(entry->pw_dir);
  }
  return homes;
}

}  // namespace pavek
