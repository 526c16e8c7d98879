#include "engine/long_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pavek::test {
namespace {

// The extra string an entry carries beside its long name: a checksum.
ExtraFields withChecksum() {
  ExtraFields extra;
  extra.setCrc32(0x1a2b3c4d);
  return extra;
}

// The whole extra string once the NAME field is added, as the writer stores it.
std::string extraText(const LongName::Stored& stored) {
  ExtraFields extra = withChecksum();
  extra.set(LongName::kNameKey, stored.fieldValue);
  return extra.text();
}

TEST(LongName, NamesUpToTheLimitFitAndComeBackWhole) {
  struct Case {
    std::string name;
    bool fits;
  };
  const std::string dirs = "a\\" + std::string(50, 'b') + "\\" + std::string(20, 'c') + "\\";
  for (const Case& c : {Case{dirs + std::string(80 - dirs.size(), 'f'), true},
                        Case{dirs + std::string(130 - dirs.size(), 'f'), true},
                        Case{dirs + std::string(131 - dirs.size(), 'f'), false},
                        Case{std::string(130, 'n'), true},  // a file name alone
                        Case{std::string(131, 'n'), false},
                        // "%", ";" and "=" in the head take three bytes each there
                        Case{std::string(20, ';') + std::string(110, 'n'), false},
                        Case{std::string(10, ';') + std::string(100, 'n'), true}}) {
    SCOPED_TRACE(c.name);
    LongName::Allocator names;
    const auto stored = names.shorten(c.name, withChecksum());
    ASSERT_EQ(stored.has_value(), c.fits);
    if (!stored) continue;
    EXPECT_LE(stored->shortName.size(), 79u);
    const std::string text = extraText(*stored);
    EXPECT_LE(text.size(), ExtraFields::kEntryTextLimit) << text;
    EXPECT_EQ(LongName::fullName(stored->shortName, ExtraFields::parse(text)), c.name);
  }
}

TEST(LongName, ShortFormsAreUniqueInTheSetAndKeepTheFileName) {
  const std::string tail = "\\" + std::string(40, 'e') + "\\" + std::string(30, 'f') + ".h";
  LongName::Allocator names;
  names.note("~1" + tail);  // a name stored as it is takes the first mark
  const auto first = names.shorten(std::string(20, 'x') + tail, withChecksum());
  const auto second = names.shorten(std::string(20, 'y') + tail, withChecksum());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->shortName, "~2" + tail);
  EXPECT_EQ(second->shortName, "~3" + tail);
  EXPECT_EQ(first->fieldValue, "3:" + std::string(20, 'x') + "\\");
  // Letter case does not make a short form another.
  std::string upper = std::string(20, 'z') + tail;
  upper.back() = 'H';
  const auto third = names.shorten(upper, withChecksum());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->shortName.substr(0, 3), "~4\\");
}

TEST(LongName, AFieldThatDoesNotFitTheNameLeavesTheStoredName) {
  for (const char* value : {"", "x", ":head", "9:head", "a:head", "123:head"}) {
    SCOPED_TRACE(value);
    ExtraFields extra;
    extra.set(LongName::kNameKey, value);
    EXPECT_EQ(LongName::fullName("~1\\x", extra), "~1\\x");
  }
  EXPECT_EQ(LongName::fullName("plain", ExtraFields()), "plain");
  ExtraFields extra;
  extra.set(LongName::kNameKey, "3:head\\");
  EXPECT_EQ(LongName::fullName("~1\\x", extra), "head\\x");
}

}  // namespace
}  // namespace pavek::test
