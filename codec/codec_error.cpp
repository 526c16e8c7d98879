#include "codec_error.h"

#include <cstdio>
#include <string>

namespace pavek {

void FatalCodecError(std::string_view message) {
  std::fputs("Fatal error: ", stdout);
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  throw CodecError(std::string(message));
}

}  // namespace pavek
