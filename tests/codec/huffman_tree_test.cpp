/*
 * Checks that HuffmanTree builds, node for node, the tree that a slow reference scan gives,
 * because the codes depend on how ties fall and not only on code lengths. ScanTree makes the
 * reference from the same counts, and ExpectSameTree compares the two over random and extreme
 * tables. The last test goes on through CodeTable to fixed bit patterns.
 */
#include "codec/huffman_tree.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/code_table.h"
#include "codec/count_table.h"

namespace pavek {
namespace {

// The tree as the format defines it: repeated upward scans keeping the best and second best
// candidate with strict less-than, starting from the sentinel.
struct ScannedTree {
  std::array<HuffmanTree::Node, 514> nodes{};
  int root = 0;
};

ScannedTree ScanTree(const ScaledCounts& scaled) {
  ScannedTree t;
  for (int i = 0; i < 256; ++i) t.nodes[i].count = scaled[i];
  // The end of stream symbol counts 1 whatever the input, so even an empty table has a leaf.
  t.nodes[256].count = 1;
  // Larger than any sum: 256 counts of 255 plus 1 make 65281. Joins of 257 leaves end at node 512,
  // so 513 stays free.
  t.nodes[513].count = 65535;
  int nextFree = 257;
  for (;;) {
    int best = 513;
    int second = 513;
    for (int i = 0; i < nextFree; ++i) {
      if (t.nodes[i].count == 0) continue;
      if (t.nodes[i].count < t.nodes[best].count) {
        // The old best is still the second smallest. On a tie the lower index stays best and
        // becomes child0.
        second = best;
        best = i;
      } else if (t.nodes[i].count < t.nodes[second].count) {
        second = i;
      }
    }
    if (second == 513) break;
    t.nodes[nextFree].count =
        static_cast<std::uint16_t>(t.nodes[best].count + t.nodes[second].count);
    t.nodes[nextFree].child0 = static_cast<std::uint16_t>(best);
    t.nodes[nextFree].child1 = static_cast<std::uint16_t>(second);
    // A zero count takes a joined node out of later scans; the comparison expects these zeros too.
    t.nodes[best].count = 0;
    t.nodes[second].count = 0;
    ++nextFree;
  }
  t.root = nextFree - 1;
  return t;
}

void ExpectSameTree(const ScaledCounts& scaled) {
  const ScannedTree expected = ScanTree(scaled);
  const HuffmanTree tree(scaled);
  ASSERT_EQ(tree.root(), expected.root);
  for (int n = 0; n < 514; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    EXPECT_EQ(tree.node(n).count, expected.nodes[n].count);
    if (n > 256 && n <= expected.root) {
      EXPECT_EQ(tree.node(n).child0, expected.nodes[n].child0);
      EXPECT_EQ(tree.node(n).child1, expected.nodes[n].child1);
    }
  }
}

TEST(HuffmanTree, SameTreeAsTheScanIncludingChildOrder) {
  std::mt19937 rng(12345);
  // Narrow count ranges make many ties, sparse tables make few leaves.
  const int ranges[] = {1, 2, 3, 8, 254};
  const int presence[] = {1, 3, 20, 60, 100};
  for (int range : ranges) {
    for (int percent : presence) {
      for (int round = 0; round < 40; ++round) {
        ScaledCounts scaled{};
        for (auto& s : scaled) {
          if (static_cast<int>(rng() % 100) < percent) {
            s = static_cast<std::uint8_t>(1 + rng() % range);
          }
        }
        SCOPED_TRACE("range " + std::to_string(range) + " presence " + std::to_string(percent));
        ExpectSameTree(scaled);
      }
    }
  }
}

TEST(HuffmanTree, SpecialTables) {
  ScaledCounts none{};
  ExpectSameTree(none);
  const HuffmanTree lone(none);
  EXPECT_EQ(lone.root(), HuffmanTree::kEndOfStream);

  ScaledCounts all254{};
  all254.fill(254);
  // The root's sum is 254 * 256 + 1 = 65025, which still fits 16 bits.
  ExpectSameTree(all254);

  ScaledCounts ones{};
  ones.fill(1);
  ExpectSameTree(ones);

  ScaledCounts single{};
  single[0] = 1;
  ExpectSameTree(single);
}

TEST(HuffmanTree, WorkedExampleCodes) {
  ScaledCounts abc{};
  // 'a' and 'b' join as 257, 'c' and 256 as 258, then 257 and 258 under the root.
  abc['a'] = abc['b'] = abc['c'] = 1;
  const CodeTable codes{HuffmanTree(abc)};
  auto expect = [&](int symbol, std::uint32_t bits, std::uint16_t length) {
    EXPECT_EQ(codes.code(symbol).bits, bits) << symbol;
    EXPECT_EQ(codes.code(symbol).length, length) << symbol;
  };
  expect('a', 0b00, 2);
  expect('b', 0b01, 2);
  expect('c', 0b10, 2);
  expect(256, 0b11, 2);

  ScaledCounts aaaa{};
  // Here 256 is the smaller count, so it is child0 and gets bit 0.
  aaaa['a'] = 4;
  const CodeTable four{HuffmanTree(aaaa)};
  EXPECT_EQ(four.code(256).bits, 0u);
  EXPECT_EQ(four.code(256).length, 1);
  EXPECT_EQ(four.code('a').bits, 1u);
  EXPECT_EQ(four.code('a').length, 1);
  EXPECT_EQ(four.code('b').length, 0);  // absent
}

}  // namespace
}  // namespace pavek
