#include "codec/decode_table.h"

#include <algorithm>

#include "codec/huffman_tree.h"

namespace pavek {

DecodeTable::DecodeTable(const HuffmanTree& tree, unsigned lookupBits) {
  if (HuffmanTree::isLeaf(tree.root())) return;
  const std::size_t root = static_cast<std::size_t>(tree.root());

  std::array<std::uint32_t, HuffmanTree::kNodeCount> code{};
  std::array<std::uint8_t, HuffmanTree::kNodeCount> depth{};
  unsigned deepest = 0;
  for (std::size_t n = root; n >= HuffmanTree::kFirstInternal; --n) {
    const HuffmanTree::Node& node = tree.node(static_cast<int>(n));
    children_[0][n] = node.child0;
    children_[1][n] = node.child1;
    const std::uint8_t d = static_cast<std::uint8_t>(depth[n] + 1);
    code[node.child0] = code[n] << 1;
    code[node.child1] = (code[n] << 1) | 1u;
    depth[node.child0] = d;
    depth[node.child1] = d;
    deepest = std::max<unsigned>(deepest, d);
  }

  // Several bytes to a lookup pay only where two average codes fit in the lookup; otherwise
  // (near-random data, codes of 8 bits and more) a table just as deep as the deepest code
  // stays small enough for the first-level cache.
  std::uint64_t weightedBits = 0;
  std::uint64_t totalWeight = 0;
  for (std::size_t leaf = 0; leaf <= HuffmanTree::kEndOfStream; ++leaf) {
    weightedBits += std::uint64_t{tree.leafWeight(leaf)} * depth[leaf];
    totalWeight += tree.leafWeight(leaf);
  }
  if (totalWeight != 0) {
    meanCodeSixteenths_ =
        std::max(16u, static_cast<unsigned>((16 * weightedBits + totalWeight / 2) / totalWeight));
  }
  bits_ = std::clamp(lookupBits, 1u, kMaxLookupBits);
  if (2 * weightedBits > std::uint64_t{bits_} * totalWeight) bits_ = std::min(bits_, deepest);
  const std::size_t size = std::size_t{1} << bits_;

  // First what the leading code of every index is: a leaf up to bits_ deep fills every index
  // that starts with its code; an internal node exactly bits_ deep stands for the codes that
  // go on below it (its length then reads as 0: not a whole code).
  struct First {
    std::uint16_t node;
    std::uint8_t length;
  };
  std::vector<First> first(size);
  for (std::size_t n = 0; n <= root; ++n) {
    const bool leaf = n <= HuffmanTree::kEndOfStream;
    if (depth[n] == 0 || (leaf && depth[n] > bits_) || (!leaf && depth[n] != bits_)) continue;
    const unsigned spare = bits_ - depth[n];
    const First value{static_cast<std::uint16_t>(n),
                      static_cast<std::uint8_t>(leaf ? depth[n] : 0)};
    std::fill_n(first.begin() + static_cast<std::ptrdiff_t>(std::size_t{code[n]} << spare),
                std::size_t{1} << spare, value);
  }

  // Then more bytes wherever their whole codes follow the first within the same bits.
  entries_.resize(size);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < size; ++i) {
    const First a = first[i];
    if (a.length == 0 || a.node == HuffmanTree::kEndOfStream) {
      const Entry taken = a.length == 0 ? bits_ : a.length;
      entries_[i] = taken | (Entry{a.node} << kBytesShift);
      continue;
    }
    unsigned taken = 0;
    unsigned count = 0;
    Entry bytes = 0;
    while (count < kMaxBytes) {
      const First f = first[(i << taken) & mask];
      if (f.length == 0 || f.node == HuffmanTree::kEndOfStream || taken + f.length > bits_) break;
      bytes |= Entry{f.node} << (8 * count);
      taken += f.length;
      ++count;
    }
    entries_[i] = taken | (Entry{count} << kCountShift) | (bytes << kBytesShift);
  }
}

}  // namespace pavek
