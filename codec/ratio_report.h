#pragma once

#include <cstdint>
#include <string_view>

namespace pavek {

// 100 - out * 100 / in, truncated, exact for any 64-bit sizes; in must not be 0.
std::int64_t CompressionRatio(std::uint64_t in, std::uint64_t out);

// Prints the three lines of the ratio report for a finished compression. A file that cannot
// be measured counts as 0 bytes, and an input of 0 bytes is reported as 1.
void PrintRatioReport(std::string_view sourcePath, std::string_view targetPath);

}  // namespace pavek
