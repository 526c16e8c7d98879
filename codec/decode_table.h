#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pavek {

class HuffmanTree;

// Decodes by looking up the next `bits()` bits of the stream at once. An entry gives up to
// six whole bytes when their codes fit in those bits together; otherwise it is special: the
// end-of-stream symbol, or the internal node reached after those bits, from which the rest of
// a longer code is walked bit by bit.
class DecodeTable {
 public:
  static constexpr unsigned kMaxLookupBits = 13;

  // Entry layout: bits 0..5 the bits taken (lowest, so that a shift by the entry needs no
  // mask), bits 8..55 the bytes in stream order, or bits 8..23 the node of a special entry,
  // bits 56..63 how many bytes (0: special). Each field comes out with one shift or none.
  using Entry = std::uint64_t;
  static constexpr unsigned kMaxBytes = 6;
  static constexpr unsigned kBytesShift = 8;
  static constexpr unsigned kCountShift = 56;

  static unsigned taken(Entry e) { return static_cast<unsigned>(e & 63); }
  static unsigned count(Entry e) { return static_cast<unsigned>(e >> kCountShift); }
  static unsigned node(Entry e) { return static_cast<unsigned>(e >> kBytesShift) & 0xffff; }

  // lookupBits caps the table (1 to kMaxLookupBits); where two average codes do not fit in
  // it, the table is no deeper than the deepest code.
  DecodeTable(const HuffmanTree& tree, unsigned lookupBits);

  // True when the tree is the end-of-stream leaf alone (a count table of zeros): its code
  // has no bits, so the stream ends before its first bit.
  bool emptyTree() const { return bits_ == 0; }
  unsigned bits() const { return bits_; }
  // The length of an average code by the counts, in sixteenths of a bit (at least 16).
  unsigned meanCodeSixteenths() const { return meanCodeSixteenths_; }

  const Entry* entries() const { return entries_.data(); }
  unsigned child(unsigned node, unsigned bit) const { return children_[bit][node]; }

 private:
  unsigned bits_ = 0;
  unsigned meanCodeSixteenths_ = 16;
  std::vector<Entry> entries_;
  std::array<std::array<std::uint16_t, 514>, 2> children_{};
};

}  // namespace pavek
