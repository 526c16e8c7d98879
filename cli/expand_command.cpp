#include "cli/codec_command.h"

namespace pavek::cli {

int ExpandCommand(Arguments arguments) {
  return RunCodecCommand(arguments, "expand", &ExpandFile);
}

}  // namespace pavek::cli
