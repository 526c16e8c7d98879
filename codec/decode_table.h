#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pavek {

class HuffmanTree;

// Decodes by looking up the next `bits()` bits of the stream at once. An entry holds the
// symbol and its code length when the code is that short, or else the internal node reached
// after those bits, from which the rest of a longer code is walked bit by bit.
class DecodeTable {
 public:
  static constexpr unsigned kMaxLookupBits = 12;

  // lookupBits caps the table (1 to kMaxLookupBits); it never grows past the deepest code.
  DecodeTable(const HuffmanTree& tree, unsigned lookupBits);

  // True when the tree is the end-of-stream leaf alone (a count table of zeros): its code
  // has no bits, so the stream ends before its first bit.
  bool emptyTree() const { return bits_ == 0; }
  unsigned bits() const { return bits_; }

  // Entry layout: bits 16..31 symbol or node, bits 0..7 code length (0: walk on from node).
  std::uint32_t entry(std::uint64_t topBits) const { return entries_[topBits]; }
  int child(int node, unsigned bit) const { return children_[bit][node]; }

 private:
  unsigned bits_ = 0;
  std::vector<std::uint32_t> entries_;
  std::array<std::array<std::uint16_t, 514>, 2> children_{};
};

}  // namespace pavek
