#pragma once

#include <string_view>

namespace pavek {

// Where the codec's progress dots and ratio report go. The codec itself prints nothing: the
// command line shows this text, the window and the engine drop it.
class CodecReport {
 public:
  virtual ~CodecReport() = default;
  // The next piece of text, exactly as it would appear on a terminal.
  virtual void write(std::string_view text) = 0;
};

}  // namespace pavek
