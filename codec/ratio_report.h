#pragma once

#include <cstdint>
#include <string>

namespace pavek {

// 100 - out * 100 / in, truncated, exact for any 64-bit sizes; in must not be 0.
std::int64_t CompressionRatio(std::uint64_t in, std::uint64_t out);

// The three lines of the ratio report for a finished compression, with the line feed before
// them. An input of 0 bytes is reported as 1.
std::string RatioReport(std::uint64_t in, std::uint64_t out);

}  // namespace pavek
