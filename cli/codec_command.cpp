#include "codec_command.h"

#include <cstdio>

#include "codec_error.h"
#include "path_argument.h"

namespace pavek::cli {

namespace {

class StdoutReport : public CodecReport {
 public:
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

}  // namespace

int RunCodecCommand(Arguments arguments, std::string_view name, CodecFunction codec) {
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: pavek-cli %.*s SRC DST\n", static_cast<int>(name.size()),
                 name.data());
    return kUsageStatus;
  }
  StdoutReport report;
  CodecHooks hooks;
  hooks.report = &report;
  try {
    codec(PathArgument(arguments[0]), PathArgument(arguments[1]), hooks);
  } catch (const CodecError& e) {
    std::fputs("Fatal error: ", stdout);
    std::fputs(e.what(), stdout);
    return kFatalStatus;
  }
  return 0;
}

}  // namespace pavek::cli
