/*
 * Runs one whole-file codec: the two words become paths, CodecTarget chooses the file to write,
 * the codec fills it, and commit() then puts a file written aside in place.
 */
#include "cli/codec_command.h"

#include <cstdio>
#include <string>

#include "cli/codec_target.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/path_argument.h"
#include "codec/codec_error.h"

namespace pavek::cli {

namespace {

class StdoutReport : public CodecReport {
 public:
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

}  // namespace

int RunCodecCommand(const OptionParser& options, std::string_view name, CodecFunction codec,
                    CodecIntoFunction into) {
  const auto& arguments = options.positional();
  if (arguments.size() != 2) return HelpText::usageError(name);
  const std::string source = PathArgument(arguments[0]);
  CodecTarget target(name, source, PathArgument(arguments[1]));
  if (!target.ok()) return target.exitStatus();
  StdoutReport report;
  CodecHooks hooks;
  hooks.report = &report;
  try {
    // Both are needed: a codec with a handle form and an open file. file() is empty when the
    // target is not a regular file or fdopen failed; the codec then gets the path instead.
    if (into != nullptr && target.file()) {
      into(source, target.file(), hooks);
    } else {
      codec(source, target.path(), hooks);
    }
  } catch (const CodecError& e) {
    std::fputs("Fatal error: ", stdout);
    std::fputs(e.what(), stdout);
    return kFatalStatus;  // the unfinished target goes with CodecTarget
  }
  return target.commit() ? 0 : kFatalStatus;
}

}  // namespace pavek::cli
