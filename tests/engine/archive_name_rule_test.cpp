/*
 * Holds a table of names against the rule for archive names: the fault each one gives, and whether
 * that fault has a text to show.
 */
#include "engine/archive_name_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace pavek {
namespace {

TEST(ArchiveNameRule, NamesThatMakeVolumeFilesAndNamesThatCannot) {
  struct Case {
    // A std::string rather than a char pointer, so that the name with an embedded NUL keeps its
    // three bytes.
    std::string name;
    ArchiveNameFault fault;
  };
  const Case cases[] = {
      {"pak", ArchiveNameFault::None},
      {"Ete_2026", ArchiveNameFault::None},  // eight bytes, case kept
      {"a.b", ArchiveNameFault::None},
      {"..a", ArchiveNameFault::None},
      {"a b", ArchiveNameFault::None},
      {"[x]", ArchiveNameFault::None},
      {"été", ArchiveNameFault::None},  // five bytes of UTF-8
      {"", ArchiveNameFault::Empty},
      {"abcdefghi", ArchiveNameFault::TooLong},
      {"éééé_", ArchiveNameFault::TooLong},  // nine bytes
      {"a\\b", ArchiveNameFault::Separator},
      {"\\", ArchiveNameFault::Separator},
      {"../x", ArchiveNameFault::Separator},
      {"a/b", ArchiveNameFault::Separator},
      {"a:", ArchiveNameFault::Colon},
      {"*", ArchiveNameFault::Wildcard},
      {"p?k", ArchiveNameFault::Wildcard},
      {"a\"b", ArchiveNameFault::Reserved},
      {"<a>", ArchiveNameFault::Reserved},
      {"a|b", ArchiveNameFault::Reserved},
      {"a\nb", ArchiveNameFault::Control},
      {std::string("a\0b", 3), ArchiveNameFault::Control},
      {"\x1f", ArchiveNameFault::Control},
      {"\x7f", ArchiveNameFault::Control},
      {".", ArchiveNameFault::DotName},
      {"..", ArchiveNameFault::DotName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkArchiveName(c.name), c.fault) << c.name;
    // Two emptiness answers are compared: None must have no text and each other fault in the table
    // some text, so a fault left without a message shows up here.
    EXPECT_EQ(archiveNameFaultText(c.fault).empty(), c.fault == ArchiveNameFault::None) << c.name;
  }
}

}  // namespace
}  // namespace pavek
