#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/scrambler.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Scrambler, AddsTheDoubledKeyByte) {
  // Code "AB": key bytes 0x41, 0x42, doubled 0x82, 0x84.
  Bytes data{0x00, 0x00, 0x00, 0x7F, 0xFF};
  std::uint8_t key = 0;
  Scramble(data.data(), data.size(), "AB", key);
  EXPECT_EQ(data, (Bytes{0x82, 0x84, 0x82, 0x03, 0x81}));
  EXPECT_EQ(key, 1);  // runs on for the next call
  Unscramble(data.data(), data.size(), "AB", key = 0);
  EXPECT_EQ(data, (Bytes{0x00, 0x00, 0x00, 0x7F, 0xFF}));
}

TEST(Scrambler, KeyBytesDifferingInTheTopBitActAlike) {
  Bytes a(8, 0x10), b(8, 0x10);
  std::uint8_t ka = 0, kb = 0;
  Scramble(a.data(), a.size(), "\x41\x05", ka);
  Scramble(b.data(), b.size(), "\xC1\x85", kb);
  EXPECT_EQ(a, b);
}

TEST(Scrambler, UnscrambleInvertsFromAnyStartingKeyIndex) {
  const std::string code = "Secret7";
  std::mt19937 rng(42);
  Bytes original(3000);
  for (auto& b : original) b = static_cast<std::uint8_t>(rng());
  for (std::uint8_t start = 0; start < code.size(); ++start) {
    Bytes data = original;
    std::uint8_t key = start;
    Scramble(data.data(), data.size(), code, key);
    EXPECT_NE(data, original);
    key = start;
    Unscramble(data.data(), data.size(), code, key);
    EXPECT_EQ(data, original) << int(start);
  }
}

TEST(Scrambler, KeyStreamRunsOnAcrossBlocks) {
  const std::string code = "abcdefg";  // L = 7
  const std::size_t L = code.size();
  Bytes whole(4096, 0);
  Bytes blocks = whole;
  Scrambler one(code);
  one.scramble(whole.data(), whole.size());
  Scrambler many(code);
  for (std::size_t at = 0; at < blocks.size(); at += 1024) many.scramble(blocks.data() + at, 1024);
  EXPECT_EQ(blocks, whole);
  // Byte n meets code[n mod L]: bytes n and n + L alike, also across the block boundary.
  for (std::size_t n = 1018; n < 1024; ++n) {
    EXPECT_EQ(blocks[n], blocks[n + L]) << n;
    EXPECT_EQ(blocks[n], static_cast<std::uint8_t>(2 * code[n % L])) << n;
  }
  many.resetKey();
  EXPECT_EQ(many.keyIndex(), 0);
}

TEST(Scrambler, EmptyCodeTransformsNothing) {
  Bytes data{1, 2, 3, 4};
  std::uint8_t key = 0;
  Scramble(data.data(), data.size(), "", key);
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
  Unscramble(data.data(), data.size(), "", key);
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
  Scrambler none{""};
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(Scrambler::codeCheck(""), "");
}

TEST(Scrambler, CodeCheckIsThreeTimesEachByte) {
  // 'a' 0x61 -> 0x23, 'b' 0x62 -> 0x26, 'z' 0x7A -> 0x6E, 0xAB -> 0x01 (all mod 256).
  EXPECT_EQ(Scrambler::codeCheck("abz\xAB"), "\x23\x26\x6E\x01");
  // Never a zero byte: the check is as long as the code.
  std::string every;
  for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
  const std::string check = Scrambler::codeCheck(every.substr(0, 200));
  EXPECT_EQ(check.size(), 200u);
  EXPECT_EQ(check.find('\0'), std::string::npos);
}

TEST(Scrambler, CodeMatching) {
  struct Case {
    const char* written;
    const char* typed;
    bool accepted;
  };
  const Case cases[] = {
      {"Secret", "Secret", true},
      {"Secret", "secret", false},
      {"Secret", "Secret!", false},
      {"Secret", "Secre", false},
      {"Secret", "", false},
      {"", "", true},
      {"", "x", false},
      // Check of "B,": 0xC6 0x84. Unscrambled with "B" it gives "B" and a zero byte, so a
      // comparison of zero-terminated strings alone would take the shorter code.
      {"B,", "B", false},
      {"B,", "B,", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scrambler::codeMatches(Scrambler::codeCheck(c.written), c.typed), c.accepted)
        << c.written << " / " << c.typed;
  }
  EXPECT_EQ(Scrambler::codeCheck("B,"), "\xC6\x84");
}

}  // namespace
}  // namespace pavek
