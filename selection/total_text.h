#pragma once

#include <cstdint>
#include <string>

namespace pavek {

// The size box text: decimal digits grouped by three with commas, then a full stop
// (0 -> "0.", 1000 -> "1,000.").
std::string totalText(std::uint32_t total);

}  // namespace pavek
