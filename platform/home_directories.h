#pragma once

#include <string>
#include <vector>

namespace pavek {

// The user's home directory as $HOME names it and as the password database does, absolute
// paths only; they can differ, and a guard must keep both.
std::vector<std::string> homeDirectories();

}  // namespace pavek
