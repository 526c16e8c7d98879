#pragma once

#include <string>
#include <string_view>

namespace pavek::cli {

// A message of the engine as one line of the command line's output: its lines joined, and its
// DOS paths of known drives ("a:\pak.001") shown as the host paths they stand for.
std::string HostText(std::string_view text);

}  // namespace pavek::cli
