#include "decode_table.h"

#include <algorithm>

#include "huffman_tree.h"

namespace pavek {

DecodeTable::DecodeTable(const HuffmanTree& tree, unsigned lookupBits) {
  if (HuffmanTree::isLeaf(tree.root())) return;

  std::array<std::uint32_t, HuffmanTree::kNodeCount> code{};
  std::array<std::uint8_t, HuffmanTree::kNodeCount> depth{};
  unsigned deepest = 0;
  for (int n = tree.root(); n >= HuffmanTree::kFirstInternal; --n) {
    const HuffmanTree::Node& node = tree.node(n);
    children_[0][n] = node.child0;
    children_[1][n] = node.child1;
    const std::uint8_t d = static_cast<std::uint8_t>(depth[n] + 1);
    code[node.child0] = code[n] << 1;
    code[node.child1] = (code[n] << 1) | 1u;
    depth[node.child0] = d;
    depth[node.child1] = d;
    deepest = std::max<unsigned>(deepest, d);
  }

  bits_ = std::clamp(lookupBits, 1u, kMaxLookupBits);
  bits_ = std::min(bits_, deepest);
  entries_.assign(std::size_t{1} << bits_, 0);
  for (int n = 0; n <= tree.root(); ++n) {
    const bool leaf = HuffmanTree::isLeaf(n);
    if (depth[n] == 0 || (leaf && depth[n] > bits_) || (!leaf && depth[n] != bits_)) continue;
    // Leaves up to bits_ deep fill every entry that starts with their code; internal nodes
    // exactly bits_ deep stand for the codes that go on below them.
    const unsigned spare = bits_ - depth[n];
    const std::uint32_t value = (static_cast<std::uint32_t>(n) << 16) | (leaf ? depth[n] : 0u);
    const std::size_t first = std::size_t{code[n]} << spare;
    std::fill_n(entries_.begin() + static_cast<std::ptrdiff_t>(first), std::size_t{1} << spare,
                value);
  }
}

}  // namespace pavek
