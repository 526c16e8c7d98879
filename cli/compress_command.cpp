/*
 * Hands the compress command to the shared codec runner, giving it the compressing functions for a
 * file and for a stream.
 */
#include "cli/codec_command.h"

#include "cli/option_parser.h"

namespace pavek::cli {

int CompressCommand(const OptionParser& options) {
  return RunCodecCommand(options, "compress", &CompressFile, &CompressFileToStream);
}

}  // namespace pavek::cli
