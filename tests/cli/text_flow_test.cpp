/*
 * Checks paragraph folding from a table: each text is flowed with a given start column, indent and
 * width, and compared whole, line breaks included.
 */
#include "cli/text_flow.h"

#include <gtest/gtest.h>

#include <string>

namespace pavek::cli {
namespace {

// How the help's texts are folded, whatever breaks they were written with.
TEST(TextFlow, RefillsParagraphsAndKeepsWhatWasMeant) {
  const struct {
    const char* name;
    const char* text;
    // The columns already used on the first line, the indent of later lines, and the width both
    // count against. With 5, 5 and 9, "mot" ends at column 8 and a second one would reach 12, so
    // it moves down. The first 5 columns are not part of the result.
    std::size_t first, indent, width;
    const char* flowed;
  } cases[] = {
      {"refilled under the indent", "un deux trois\nquatre cinq", 0, 2, 12,
       "un deux\n  trois\n  quatre\n  cinq\n"},
      {"after what the caller put before", "mot mot", 5, 5, 9, "mot\n     mot\n"},
      {"an example line as it is", "Exemple :\n  pavek-cli x y z w\nsuite", 0, 0, 10,
       "Exemple :\n  pavek-cli x y z w\nsuite\n"},
      {"a sentence that began a line", "Un deux.\nTrois quatre\nfin.\nÉtait\nsuite", 0, 0, 80,
       "Un deux.\nTrois quatre fin.\nÉtait suite\n"},
      {"a lower-case accent goes on", "fin.\nétait", 0, 0, 80, "fin. était\n"},
      {"French spacing stays with its word", "aaaa bbbb : cccc ; d", 0, 0, 10,
       "aaaa\nbbbb :\ncccc ; d\n"},
      {"quotes stay with what they hold", "x « mot » y", 0, 0, 6, "x\n« mot »\ny\n"},
      {"a short aside is not cut", "aaa (b c) d", 0, 0, 7, "aaa\n(b c) d\n"},
      {"a long aside is", "(un deux trois quatre)", 0, 0, 10, "(un deux\ntrois\nquatre)\n"},
      {"a blank line keeps no indent", "a\n\nb", 0, 4, 80, "a\n\n    b\n"},
      {"columns are characters", "éé éé", 0, 0, 5, "éé éé\n"},
      {"nothing", "", 0, 6, 80, ""},
  };
  for (const auto& c : cases) {
    // Widths count characters, not bytes: "éé éé" fits 5 columns though UTF-8 takes 9 bytes.
    EXPECT_EQ(TextFlow::flowed(c.text, c.first, c.indent, c.width), c.flowed) << c.name;
  }
}

}  // namespace
}  // namespace pavek::cli
