/*
 * Checks that a seed fixes the values drawn, that these stay within 0 to 32767, and that
 * generators made without a seed do not all start alike.
 */
#include "platform/clock_random.h"

#include <gtest/gtest.h>

#include <set>

namespace pavek {
namespace {

TEST(ClockSeededRandomTest, ValuesStayInRangeAndVary) {
  ClockSeededRandom random(12345);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const int v = random.next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    seen.insert(v);
  }
  // Chance alone repeats about 15 of 1000 draws from 32768 values, so 900 leaves ample room.
  EXPECT_GT(seen.size(), 900u);
  ClockSeededRandom again(12345);
  ClockSeededRandom other(12346);
  EXPECT_EQ(ClockSeededRandom(12345).next(), again.next());
  EXPECT_NE(ClockSeededRandom(12345).next(), other.next());
  EXPECT_GT(currentTime(), 1700000000);
}

// Two backups begun in the same second must not share a set identifier.
TEST(ClockSeededRandomTest, GeneratorsMadeTogetherDiffer) {
  std::set<int> first;
  for (int i = 0; i < 8; ++i) first.insert(ClockSeededRandom().next());
  EXPECT_GT(first.size(), 1u);
}

}  // namespace
}  // namespace pavek
