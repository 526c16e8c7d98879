#include "selection/selection_item.h"

#include <algorithm>

namespace pavek {
namespace {

unsigned char fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

std::string BracketToDir(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.back() != ']') return out;
  out.back() = '\\';
  const std::size_t end = out.size() - 1;
  // The bracket that opens the last component; a name may hold "[" itself, so looking back
  // from the end alone could take the wrong one.
  const std::size_t slash = end == 0 ? std::string::npos : out.rfind('\\', end - 1);
  const std::size_t first = slash == std::string::npos ? 0 : slash + 1;
  if (first < end && out[first] == '[') {
    out.erase(first, 1);
  } else if (end > 0) {
    const std::size_t open = out.rfind('[', end - 1);
    if (open != std::string::npos) out.erase(open, 1);
  }
  return out;
}

bool hasDirectoryForm(std::string_view text) {
  if (text.size() < 2 || text.back() != ']') return false;
  const std::size_t slash = text.rfind('\\');
  const std::size_t first = slash == std::string_view::npos ? 0 : slash + 1;
  return first + 1 < text.size() && text[first] == '[';
}

bool isDotEntry(std::string_view name) {
  return name == "." || name == "..";
}

bool itemLess(std::string_view a, std::string_view b) {
  // Sorting a large expansion calls this a few million times: bytes that are equal need no
  // folding.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = fold(a[i]);
    const unsigned char y = fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string foldedText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold(c));
  return out;
}

}  // namespace pavek
