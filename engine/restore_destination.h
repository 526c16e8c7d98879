#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pavek {

// Where restored entries go: the destination directory resolved to its host path, and the
// directories below it known to be real ones (not links), so that each is looked at once.
class RestoreDestination {
 public:
  // The destination and the directories known may have changed since: looked at again.
  void forget();
  // The host path of a DOS destination directory; nullopt when it has none.
  std::optional<std::string> root(std::string_view destinationDirectory);
  // Whether one of the first count parts below root is a symbolic link; link, when given,
  // gets its host path.
  bool passesThroughLink(const std::string& root, const std::vector<std::string>& parts,
                         std::size_t count, std::string* link = nullptr);
  // Makes the first count parts below root as directories.
  void makeDirectories(const std::string& root, const std::vector<std::string>& parts,
                       std::size_t count);
  // A directory made earlier may have been removed since.
  void forgetDirectories() { knownDirectories_.clear(); }

  // The components of a relative entry name, empty ones and "." left out.
  static std::vector<std::string> componentsOf(std::string_view relative);

 private:
  std::string rootDos_;
  std::string rootHost_;
  std::unordered_set<std::string> knownDirectories_;
};

}  // namespace pavek
