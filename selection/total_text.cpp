/*
 * Formats an unsigned 32-bit total as comma-grouped digits with a closing full stop.
 */
#include "selection/total_text.h"

namespace pavek {

std::string totalText(std::uint32_t total) {
  const std::string digits = std::to_string(total);
  std::string out;
  const std::size_t lead = digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    // With 123456 lead is 0, so this test prevents a leading comma.
    if (i != 0) out += ',';
    out.append(digits, i, 3);
  }
  out += '.';
  return out;
}

}  // namespace pavek
