#pragma once

#include <array>
#include <cstdint>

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

  // Packed form for the coding loop: the code bits at the top of the word, the length in
  // bits 0..5, and kAbsent set for a byte value that has no code (then all else is 0).
  static constexpr std::uint64_t kLengthMask = 63;
  static constexpr std::uint64_t kAbsent = 64;
  static constexpr std::uint64_t kBitsMask = ~std::uint64_t{127};

  explicit CodeTable(const HuffmanTree& tree);

  Code code(int symbol) const { return codes_[symbol]; }
  const std::uint64_t* packed() const { return packed_.data(); }
  unsigned maxLength() const { return maxLength_; }

 private:
  std::array<Code, 257> codes_{};
  std::array<std::uint64_t, 256> packed_{};
  unsigned maxLength_ = 0;
};

}  // namespace pavek
