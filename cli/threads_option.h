#pragma once

#include "cli/option_parser.h"

namespace pavek::cli {

// The number of --threads into threads when the option was given (1 to 64); false when its
// value is not such a number.
bool readThreadsOption(const OptionParser& options, unsigned& threads);

}  // namespace pavek::cli
