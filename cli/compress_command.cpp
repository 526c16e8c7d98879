#include "cli/codec_command.h"

namespace pavek::cli {

int CompressCommand(Arguments arguments) {
  return RunCodecCommand(arguments, "compress", &CompressFile);
}

}  // namespace pavek::cli
