#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavek::cli {

// Folds the help's texts into lines of a given width, whatever breaks the text (or its
// translation) was written with. Lines joined into one paragraph are refilled; a line that
// starts with a space (an example) is kept as it is, and a sentence that began a line still
// begins one. French spacing is kept together: " :", " ;", " »" stay with the word before,
// "« " with the word after.
class TextFlow {
 public:
  // The text's lines, each ending with "\n". The first starts at column firstColumn (what is
  // before it on its line is the caller's), the others after indent spaces; no line passes
  // width columns (UTF-8 characters) unless a single word does.
  static std::string flowed(std::string_view text, std::size_t firstColumn, std::size_t indent,
                            std::size_t width);
  // The columns a UTF-8 text takes.
  static std::size_t columns(std::string_view text);
};

}  // namespace pavek::cli
