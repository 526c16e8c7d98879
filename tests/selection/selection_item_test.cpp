/*
 * Table and truth checks for the string helpers that format totals and that recognise, convert and
 * order item texts. Rows use EXPECT, so one failure does not hide later ones, and the streamed
 * input names the row that failed.
 */
#include "selection/selection_item.h"

#include <gtest/gtest.h>

#include "selection/total_text.h"

namespace pavek {
namespace {

TEST(TotalTextTest, GroupsDigitsByThreeAndEndsWithFullStop) {
  struct Case {
    std::uint32_t total;
    const char* text;
  };
  // 999 and 1,000 stand on either side of the first comma; the last row is the largest 32-bit
  // total.
  const Case cases[] = {
      {0, "0."},
      {7, "7."},
      {999, "999."},
      {1000, "1,000."},
      {65536, "65,536."},
      {123456, "123,456."},
      {1000000, "1,000,000."},
      {4294967295u, "4,294,967,295."},
  };
  for (const auto& c : cases) EXPECT_EQ(totalText(c.total), c.text) << c.total;
}

TEST(BracketToDirTest, TurnsTheBracketedNameIntoADirectory) {
  struct Case {
    const char* text;
    const char* dir;
  };
  const Case cases[] = {
      {"c:\\dos\\[util]", "c:\\dos\\util\\"},
      {"c:\\[dos]", "c:\\dos\\"},
      {"c:\\autoexec.bat", "c:\\autoexec.bat"},  // not ending in "]": unchanged
      {"c:\\tmp\\", "c:\\tmp\\"},
      {"", ""},
      // Names that hold brackets themselves: the bracket opening the last component goes.
      {"c:\\a\\[x]]", "c:\\a\\x]\\"},
      {"c:\\a\\[x[y]", "c:\\a\\x[y\\"},
      {"c:\\[a]\\[b]", "c:\\[a]\\b\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(BracketToDir(c.text), c.dir) << c.text;
}

TEST(SelectionItemTest, FormsDotEntriesAndOrder) {
  EXPECT_TRUE(hasDirectoryForm("c:\\[dos]"));
  EXPECT_TRUE(hasDirectoryForm("c:\\dos\\[.config]"));
  // The closing bracket alone is not enough: the last component must also open with "[", and
  // brackets in an earlier component do not count.
  EXPECT_FALSE(hasDirectoryForm("c:\\dos\\name]"));  // a file whose name ends in "]"
  EXPECT_FALSE(hasDirectoryForm("c:\\[dos]\\a.txt"));
  EXPECT_FALSE(hasDirectoryForm("c:\\tmp\\"));

  EXPECT_TRUE(isDotEntry("."));
  EXPECT_TRUE(isDotEntry(".."));
  EXPECT_FALSE(isDotEntry(".config"));
  EXPECT_FALSE(isDotEntry("..."));

  // "[" sorts before letters, "." before "\".
  EXPECT_TRUE(itemLess("c:\\[dos]", "c:\\autoexec.bat"));
  EXPECT_TRUE(itemLess("c:\\a.txt", "c:\\a\\b"));
  // False in both directions: texts that differ in case only are equivalent to itemLess, so it
  // cannot by itself put them in a fixed order.
  EXPECT_FALSE(itemLess("C:\\A", "c:\\a"));
  EXPECT_FALSE(itemLess("c:\\a", "C:\\A"));
}

}  // namespace
}  // namespace pavek
