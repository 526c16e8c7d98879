#include <cstdio>

#include "codec_error.h"
#include "command.h"
#include "huffman_codec.h"
#include "path_argument.h"

namespace pavek::cli {

int CompressCommand(Arguments arguments) {
  if (arguments.size() != 2) {
    std::fputs("usage: pavek-cli compress SRC DST\n", stderr);
    return kUsageStatus;
  }
  try {
    CompressFile(PathArgument(arguments[0]), PathArgument(arguments[1]));
  } catch (const CodecError&) {
    return kFatalStatus;
  }
  return 0;
}

}  // namespace pavek::cli
