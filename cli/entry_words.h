#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "engine/set_format.h"

namespace pavek::cli {

// The ENTRY words of `restore` and `list` with --exclude and --ignore-case: the indexes of the
// entries they take, in catalogue order. Words that take nothing are named on standard error;
// allNamed is then false.
std::vector<std::size_t> chosenEntries(const std::vector<CatalogueEntry>& entries,
                                       const std::vector<std::string>& words,
                                       const OptionParser& options, bool& allNamed);

}  // namespace pavek::cli
