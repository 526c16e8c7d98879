/*
 * Parses --threads with std::from_chars, leaving the caller's count untouched when the option is
 * absent or refused.
 */
#include "cli/threads_option.h"

#include <charconv>

namespace pavek::cli {

bool readThreadsOption(const OptionParser& options, unsigned& threads) {
  const auto text = options.value("--threads");
  if (!text) return true;
  unsigned n = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
  // "8x" is refused: parsing stops before the x.
  if (error != std::errc() || end != text->data() + text->size() || n < 1 || n > 64) return false;
  threads = n;
  return true;
}

}  // namespace pavek::cli
