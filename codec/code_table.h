#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pavek {

class HuffmanTree;

// The code of every leaf of a tree: the branch bits from the root, the root's branch as the
// most significant bit. Symbols absent from the tree have length 0.
class CodeTable {
 public:
  struct Code {
    std::uint32_t bits = 0;
    std::uint16_t length = 0;
  };

  // For the coding loop, per byte value: the code bits at the top of a word, and the length
  // apart (no masking in the loop). A byte value without a code has the word kAbsent, a bit
  // that no code of 63 bits or fewer reaches.
  static constexpr std::uint64_t kAbsent = 1;

  explicit CodeTable(const HuffmanTree& tree);

  Code code(int symbol) const { return codes_[static_cast<std::size_t>(symbol)]; }
  const std::uint64_t* aligned() const { return aligned_.data(); }
  const std::uint8_t* lengths() const { return lengths_.data(); }
  unsigned maxLength() const { return maxLength_; }

  // Per pair of bytes (the first in the low byte of the index), when every code has at most
  // kMaxPairedLength bits: both codes joined at the top of a word, their length in bits 8..15
  // and kAbsent when either byte has no code. Worth its 512 KiB only for large sources.
  static constexpr unsigned kMaxPairedLength = 14;
  void addPairTable();
  const std::uint64_t* pairs() const { return pairs_.empty() ? nullptr : pairs_.data(); }

 private:
  std::array<Code, 257> codes_{};
  std::array<std::uint64_t, 256> aligned_{};
  std::array<std::uint8_t, 256> lengths_{};
  unsigned maxLength_ = 0;
  std::vector<std::uint64_t> pairs_;
};

}  // namespace pavek
