#include "codec/code_table.h"

#include "codec/huffman_tree.h"

namespace pavek {

CodeTable::CodeTable(const HuffmanTree& tree) {
  // A parent always has a higher index than its children, so walking the internal nodes
  // downwards from the root hands every node its code before its children need it.
  std::array<Code, HuffmanTree::kNodeCount> all{};
  for (int n = tree.root(); n >= HuffmanTree::kFirstInternal; --n) {
    const HuffmanTree::Node& node = tree.node(n);
    const Code parent = all[static_cast<std::size_t>(n)];
    all[node.child0] = {parent.bits << 1, static_cast<std::uint16_t>(parent.length + 1)};
    all[node.child1] = {(parent.bits << 1) | 1u, static_cast<std::uint16_t>(parent.length + 1)};
  }
  for (std::size_t s = 0; s <= HuffmanTree::kEndOfStream; ++s) {
    codes_[s] = all[s];
    if (all[s].length > maxLength_) maxLength_ = all[s].length;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    const Code c = codes_[b];
    aligned_[b] = c.length == 0 ? kAbsent : std::uint64_t{c.bits} << (64 - c.length);
    lengths_[b] = static_cast<std::uint8_t>(c.length);
  }
}

void CodeTable::addPairTable() {
  if (maxLength_ > kMaxPairedLength) return;
  pairs_.resize(256 * 256);
  for (std::size_t second = 0; second < 256; ++second) {
    const std::uint64_t c1 = aligned_[second];
    const unsigned l1 = lengths_[second];
    for (std::size_t first = 0; first < 256; ++first) {
      const unsigned l0 = lengths_[first];
      const std::uint64_t joined = aligned_[first] | (c1 >> l0);
      const std::uint64_t absent = (l0 == 0 || l1 == 0) ? kAbsent : 0;
      pairs_[second * 256 + first] =
          (joined & ~std::uint64_t{0xffff}) | (std::uint64_t{l0 + l1} << 8) | absent;
    }
  }
}

}  // namespace pavek
