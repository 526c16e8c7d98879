#pragma once

#include <string>
#include <string_view>

namespace pavek::cli {

// A name from a set (or any text holding one) as the terminal may show it: every control
// byte (C0, DEL, and the C1 controls as UTF-8 writes them) becomes '?', so a name cannot
// move the cursor, ring the bell, retitle the window or forge a line.
std::string ShownName(std::string_view text);

}  // namespace pavek::cli
