#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pavek {

class HuffmanTree;

// Decodes by looking up the next `bits()` bits of the stream at once. An entry gives up to
// three whole bytes when their codes fit in those bits together; otherwise it is special:
// the end-of-stream symbol, or the internal node reached after those bits, from which the
// rest of a longer code is walked bit by bit.
class DecodeTable {
 public:
  static constexpr unsigned kMaxLookupBits = 12;

  // Entry layout: bits 0..5 the bits taken (first, so that a shift by the entry needs no
  // mask), bits 6..7 how many bytes (0: special), bits 8..31 the bytes in stream order, or
  // bits 8..23 the node of a special entry.
  static constexpr std::uint32_t kTakenMask = 63;
  static constexpr unsigned kCountShift = 6;
  static constexpr unsigned kMaxBytes = 3;

  // lookupBits caps the table (1 to kMaxLookupBits); it never grows past the deepest code.
  DecodeTable(const HuffmanTree& tree, unsigned lookupBits);

  // True when the tree is the end-of-stream leaf alone (a count table of zeros): its code
  // has no bits, so the stream ends before its first bit.
  bool emptyTree() const { return bits_ == 0; }
  unsigned bits() const { return bits_; }

  const std::uint32_t* entries() const { return entries_.data(); }
  int child(int node, unsigned bit) const { return children_[bit][static_cast<std::size_t>(node)]; }

 private:
  unsigned bits_ = 0;
  std::vector<std::uint32_t> entries_;
  std::array<std::array<std::uint16_t, 514>, 2> children_{};
};

}  // namespace pavek
