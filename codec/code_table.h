#pragma once

#include <array>
#include <cstddef>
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

  // For the coding loop, per byte value: the code bits at the top of a word, and the length
  // apart (no masking in the loop). A byte value without a code has the word kAbsent, a bit
  // that no code of 63 bits or fewer reaches.
  static constexpr std::uint64_t kAbsent = 1;

  explicit CodeTable(const HuffmanTree& tree);

  Code code(int symbol) const { return codes_[static_cast<std::size_t>(symbol)]; }
  const std::uint64_t* aligned() const { return aligned_.data(); }
  const std::uint8_t* lengths() const { return lengths_.data(); }
  unsigned maxLength() const { return maxLength_; }

 private:
  std::array<Code, 257> codes_{};
  std::array<std::uint64_t, 256> aligned_{};
  std::array<std::uint8_t, 256> lengths_{};
  unsigned maxLength_ = 0;
};

}  // namespace pavek
