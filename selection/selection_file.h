#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "selection/selection_list.h"

namespace pavek {

// Selection files (*.SEL): the count of items in decimal and a line feed, then one item text a
// line, each ended by a line feed alone. Nothing before, nothing after.
class SelectionFile {
 public:
  enum class SaveResult { Written, Failed };
  // What loading met, in the order the person is told of it.
  enum class Problem {
    Unreadable,  // the file or a line that the count promises cannot be read
    Corrupt,     // no count, a count of 0, a line past kMaxLine, a NUL, or a line of no text
    Missing,     // items naming nothing on disk any more, or lines naming no path, were left out
  };

  // The longest item line read back, in bytes; a line past it is no item of a selection list.
  static constexpr std::size_t kMaxLine = 4096;

  // Writes the list's items in list order to path (a DOS or a host path). The items go to a
  // new file beside it that replaces the old one only once every line is written and on the
  // medium: on a failure an existing file is left as it was. An item holding a line feed, or
  // ending in a carriage return, cannot be read back as itself: the file is not written.
  static SaveResult save(std::string_view path, const std::vector<SelectionItem>& items);

  // Another reading of an item's bytes, tried when the text names nothing as it stands (the
  // engine's RestoreName::toUtf8 reads what is not UTF-8 as Windows-1252, as set names are).
  using OtherReading = std::string (*)(std::string_view bytes);

  // Appends the items of a selection file to the list, in file order, as one change. An item is
  // kept when it still names something: an empty-directory item its directory, an unexpanded
  // directory item the directory it stands for, a file item a file (counted into the total when
  // it opens; left out without a word when it does not). Lines may end in CR LF. The file is
  // only read.
  static std::vector<Problem> load(std::string_view path, SelectionList& list,
                                   OtherReading otherReading = nullptr);
};

}  // namespace pavek
