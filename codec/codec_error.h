#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pavek {

// A failure the codec detected. Its text is the message that a command-line caller shows
// after "Fatal error: ", line feed included where the message has one.
class CodecError : public std::runtime_error {
 public:
  explicit CodecError(const std::string& message) : std::runtime_error(message) {}
};

// Throws CodecError with message. The codec prints nothing: what the failure means to the
// program (the exit status 255 of pavek-cli, a dropped item in a backup) belongs to whoever
// catches it; ending the process inside the backup program would leave a set without its end
// record.
[[noreturn]] void FatalCodecError(std::string_view message);

}  // namespace pavek
