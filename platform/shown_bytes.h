#pragma once

#include <string>
#include <string_view>

namespace pavek {

// How a name whose bytes are not all UTF-8 is shown, the same in the command line and in the
// window: each byte outside a valid UTF-8 sequence written \xHH (lower-case hex), the rest as
// it stands. Names that differ in such bytes look different, and a name that is UTF-8 is
// shown unchanged.
class ShownBytes {
 public:
  static std::string escaped(std::string_view name);
  // The length of the valid UTF-8 sequence at text[i], 0 when none starts there.
  static std::size_t utf8Length(std::string_view text, std::size_t i);
};

}  // namespace pavek
