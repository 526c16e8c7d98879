#include "codec/huffman_tree.h"

namespace pavek {

HuffmanTree::HuffmanTree(const std::array<std::uint8_t, 256>& scaledCounts) {
  constexpr std::size_t kEnd = kEndOfStream;
  // Weights stay apart from nodes_ because a merged node's count is cleared.
  std::array<std::uint32_t, kNodeCount> weight{};
  for (std::size_t i = 0; i < 256; ++i) {
    nodes_[i].count = scaledCounts[i];
    weight[i] = scaledCounts[i];
    leafWeights_[i] = scaledCounts[i];
  }
  nodes_[kEnd].count = 1;
  weight[kEnd] = 1;
  leafWeights_[kEnd] = 1;
  nodes_[kSentinel].count = 65535;

  // Present leaves sorted by count, then index: a stable counting sort.
  std::array<std::uint16_t, 257> start{};
  for (std::size_t i = 0; i <= kEnd; ++i) {
    if (weight[i] != 0) ++start[weight[i]];
  }
  std::uint16_t sum = 0;
  for (auto& s : start) {
    const std::uint16_t n = s;
    s = sum;
    sum = static_cast<std::uint16_t>(sum + n);
  }
  const std::size_t leafCount = sum;
  std::array<std::uint16_t, 257> leaves{};
  for (std::size_t i = 0; i <= kEnd; ++i) {
    if (weight[i] != 0) leaves[start[weight[i]]++] = static_cast<std::uint16_t>(i);
  }

  std::size_t nextLeaf = 0;
  std::size_t nextInternal = kFirstInternal;  // head of the queue of unmerged internal nodes
  std::size_t nextFree = kFirstInternal;
  // A leaf wins over an internal node of the same count: its index is lower.
  auto take = [&]() -> std::size_t {
    if (nextLeaf < leafCount &&
        (nextInternal == nextFree || weight[leaves[nextLeaf]] <= weight[nextInternal])) {
      return leaves[nextLeaf++];
    }
    return nextInternal++;
  };
  while ((leafCount - nextLeaf) + (nextFree - nextInternal) >= 2) {
    const std::size_t a = take();
    const std::size_t b = take();
    weight[nextFree] = weight[a] + weight[b];
    nodes_[nextFree].count = static_cast<std::uint16_t>(weight[nextFree]);
    nodes_[nextFree].child0 = static_cast<std::uint16_t>(a);
    nodes_[nextFree].child1 = static_cast<std::uint16_t>(b);
    nodes_[a].count = 0;
    nodes_[b].count = 0;
    ++nextFree;
  }
  root_ = static_cast<int>(nextFree) - 1;
}

}  // namespace pavek
