#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pavek {

// A failure the codec detected. Its text is the message without the "Fatal error: " prefix,
// exactly as it was written to standard output.
class CodecError : public std::runtime_error {
 public:
  explicit CodecError(const std::string& message) : std::runtime_error(message) {}
};

// Writes "Fatal error: " and message to standard output, then throws CodecError. The
// program-level behaviour (exit status 255) belongs to whoever catches it; inside the backup
// program ending the process would leave a set without its end record.
[[noreturn]] void FatalCodecError(std::string_view message);

}  // namespace pavek
