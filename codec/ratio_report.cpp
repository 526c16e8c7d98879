#include "ratio_report.h"

#include <cstdio>

#include "file_services.h"

namespace pavek {

std::int64_t CompressionRatio(std::uint64_t in, std::uint64_t out) {
  __extension__ using Wide = unsigned __int128;
  const Wide percent = Wide{out} * 100 / in;
  if (percent > Wide{INT64_MAX}) return INT64_MIN;
  return 100 - static_cast<std::int64_t>(percent);
}

void PrintRatioReport(std::string_view sourcePath, std::string_view targetPath) {
  std::uint64_t in = fileSize(sourcePath).value_or(0);
  const std::uint64_t out = fileSize(targetPath).value_or(0);
  if (in == 0) in = 1;
  std::printf("\nInput bytes:        %llu\n", static_cast<unsigned long long>(in));
  std::printf("Output bytes:       %llu\n", static_cast<unsigned long long>(out));
  std::printf("Compression ratio:  %lld%%\n", static_cast<long long>(CompressionRatio(in, out)));
  std::fflush(stdout);
}

}  // namespace pavek
