/*
 * Hands the expand command to the shared codec runner, giving it the expanding functions for a
 * file and for a stream.
 */
#include "cli/codec_command.h"

#include "cli/option_parser.h"

namespace pavek::cli {

int ExpandCommand(const OptionParser& options) {
  return RunCodecCommand(options, "expand", &ExpandFile, &ExpandFileToStream);
}

}  // namespace pavek::cli
