// Names shown with the bytes that are not UTF-8 escaped: the form the command line and the
// window share.
#include <gtest/gtest.h>

#include <string>

#include "platform/shown_bytes.h"

namespace pavek {
namespace {

TEST(ShownBytes, EscapesEachByteOutsideAValidSequenceAndNothingElse) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"latin1-\xe9t\xe9.txt", "latin1-\\xe9t\\xe9.txt"},
      {"\xff", "\\xff"},
      {"cut\xc3", "cut\\xc3"},     // a sequence cut short by the end
      {"\xc3(", "\\xc3("},         // a lead byte without its continuation
      {"\x80\xbf", "\\x80\\xbf"},  // continuations with no lead
      {"a\\b", "a\\b"},            // a backslash stays as it is
      {std::string("nul\0x", 5), std::string("nul\0x", 5)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownBytes::escaped(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace pavek
