#pragma once

#include <string>
#include <string_view>

namespace pavek::cli {

// A path typed on the command line: a DOS path ("c:\dir\name") or an absolute host path is
// kept; a relative host path is taken from the current directory, since the platform reads
// every path that does not begin with "/" as a DOS path.
std::string PathArgument(std::string_view argument);

}  // namespace pavek::cli
