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

  // Packed form for the coding loop: bits in the low 32 bits, the length in bits 32..37,
  // and bit 63 set for a byte value that has no code.
  static constexpr std::uint64_t kAbsent = std::uint64_t{1} << 63;

  explicit CodeTable(const HuffmanTree& tree);

  Code code(int symbol) const { return codes_[symbol]; }
  const std::uint64_t* packed() const { return packed_.data(); }

 private:
  std::array<Code, 257> codes_{};
  std::array<std::uint64_t, 256> packed_{};
};

}  // namespace pavek
