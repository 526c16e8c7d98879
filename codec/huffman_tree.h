#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pavek {

// The Huffman tree over the 256 byte values and the end-of-stream symbol. Node indices:
// 0..255 byte leaves, 256 the end-of-stream leaf, 257..512 internal nodes in the order they
// were created, 513 a sentinel. A merged node's count is 0, as is an absent symbol's.
class HuffmanTree {
 public:
  static constexpr int kEndOfStream = 256;
  static constexpr int kFirstInternal = 257;
  static constexpr int kSentinel = 513;
  static constexpr int kNodeCount = 514;

  struct Node {
    std::uint16_t count = 0;
    std::uint16_t child0 = 0;
    std::uint16_t child1 = 0;
  };

  // Builds the tree of the scaled counts of the 256 byte values; the end-of-stream leaf
  // weighs 1. Candidates merge two at a time in the order of count, then index, the lower
  // one becoming child 0. Internal weights come out in non-decreasing order, so a queue of
  // sorted leaves and a queue of internal nodes give that order without any search.
  explicit HuffmanTree(const std::array<std::uint8_t, 256>& scaledCounts);

  int root() const { return root_; }
  const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
  static bool isLeaf(int index) { return index <= kEndOfStream; }
  // The weight a leaf started with: its scaled count, 1 for the end-of-stream leaf.
  unsigned leafWeight(std::size_t leaf) const { return leafWeights_[leaf]; }

 private:
  std::array<Node, kNodeCount> nodes_{};
  std::array<std::uint8_t, kEndOfStream + 1> leafWeights_{};
  int root_ = kEndOfStream;
};

}  // namespace pavek
