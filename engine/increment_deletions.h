#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// Removes below a destination what an incremental set's record says was deleted since its
// reference: files, links and the like (entry names, "dir\file"), then folders ("dir\sub\",
// the deepest first). A folder goes only once empty: what it still holds was not in the
// reference as the record tells it (put there since), so it stays, and is named. Nothing is
// removed outside the destination or through a symbolic link; a file name reaching a folder
// is left alone. Each component is opened with O_NOFOLLOW from the destination's descriptor.
class IncrementDeletions {
 public:
  struct Problem {
    enum class Kind {
      Outside,       // the name would leave the destination
      FileIsFolder,  // a file's name reaches a folder
      NotAFolder,    // a folder's name reaches something else
      Holds,         // the folder holds what the record does not name
      NotRemoved,    // the system refused
    };
    Kind kind = Kind::NotRemoved;
    std::string name;      // as the record gives it
    std::string held;      // Holds: one name it holds
    std::size_t more = 0;  // Holds: how many more it holds

    // The French line telling it, names passed through shown (as the caller shows names).
    std::string text(std::string (*shown)(std::string_view)) const;
  };

  std::vector<Problem> problems;
  // Of the names, the files and the folders no longer in the destination afterwards.
  std::size_t filesGone = 0;
  std::size_t foldersGone = 0;

  static IncrementDeletions apply(const std::string& hostRoot,
                                  const std::vector<std::string>& names);
};

}  // namespace pavek
