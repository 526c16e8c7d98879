#pragma once

#include <string_view>

#include "cli/command.h"
#include "cli/option_parser.h"
#include "codec/huffman_codec.h"

namespace pavek::cli {

using CodecFunction = CodecResult (*)(std::string_view, std::string_view, const CodecHooks&);
// The same writing into the target file held open, when the codec has such a form.
using CodecIntoFunction = CodecResult (*)(std::string_view, FileHandle&, const CodecHooks&);

// Runs CompressFile or ExpandFile on the two positional words SRC DST, through a CodecTarget. The
// codec's dots and ratio report go to standard output as they come; a failure prints "Fatal error:
// " and its message there too and answers kFatalStatus.
int RunCodecCommand(const OptionParser& options, std::string_view name, CodecFunction codec,
                    CodecIntoFunction into = nullptr);

}  // namespace pavek::cli
