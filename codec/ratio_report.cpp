/*
 * Works out the percentage saved by a compression and formats it with both sizes as text.
 */
#include "codec/ratio_report.h"

#include <cstdint>
#include <cstdio>

namespace pavek {

std::int64_t CompressionRatio(std::uint64_t in, std::uint64_t out) {
  __extension__ using Wide = unsigned __int128;
  // The product is 128 bits wide, so out * 100 cannot overflow. The quotient is truncated before
  // the subtraction: in 3, out 1 gives 100 - 33 = 67.
  const Wide percent = Wide{out} * 100 / in;
  if (percent > Wide{INT64_MAX}) return INT64_MIN;
  return 100 - static_cast<std::int64_t>(percent);
}

std::string RatioReport(std::uint64_t in, std::uint64_t out) {
  if (in == 0) in = 1;
  char text[160];
  const int length = std::snprintf(
      text, sizeof text,
      "\nInput bytes:        %llu\nOutput bytes:       %llu\nCompression ratio:  %lld%%\n",
      static_cast<unsigned long long>(in), static_cast<unsigned long long>(out),
      static_cast<long long>(CompressionRatio(in, out)));
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace pavek
