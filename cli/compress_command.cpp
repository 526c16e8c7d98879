#include <cstdio>

#include "codec_error.h"
#include "codec_target.h"
#include "command.h"
#include "huffman_codec.h"
#include "path_argument.h"

namespace pavek::cli {

int CompressCommand(Arguments arguments) {
  if (arguments.size() != 2) {
    std::fputs("usage: pavek-cli compress SRC DST\n", stderr);
    return kUsageStatus;
  }
  const std::string source = PathArgument(arguments[0]);
  CodecTarget target("compress", source, PathArgument(arguments[1]));
  if (!target.ok()) return target.exitStatus();
  try {
    CompressFile(source, target.path());
  } catch (const CodecError&) {
    return kFatalStatus;  // the unfinished target goes with CodecTarget
  }
  return target.commit() ? 0 : kFatalStatus;
}

}  // namespace pavek::cli
