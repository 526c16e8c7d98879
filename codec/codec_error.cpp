/*
 * Raises codec failures as exceptions that own a copy of the message.
 */
#include "codec/codec_error.h"

#include <string>

namespace pavek {

void FatalCodecError(std::string_view message) {
  throw CodecError(std::string(message));
}

}  // namespace pavek
