/*
 * Applies exclusion rules, backs up the same items with and without recursion, and compares the
 * names read back from each set. It ends by applying empty settings, which must make the
 * exclusions inactive and take the rules off the list.
 */
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace pavek::test {
namespace {

const std::string kFirstDisk = "Veuillez insérer le premier disk .";

class ExclusionsTest : public CommandFixture {};

// Both expansions and the items picked by hand: nothing excluded reaches the set.
TEST_F(ExclusionsTest, ABackupLeavesOutWhatTheExclusionsMatch) {
  file("proj/main.c", 10, 1);
  file("proj/main.o", 10, 2);
  file("proj/build/out.bin", 10, 3);
  source.writeFile("proj/cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
  file("proj/cache/blob", 10, 5);
  file("top.o", 10, 6);
  commands->exclusions().apply({.patterns = {"*.o", "build/"}, .excludeCaches = true});
  for (const bool recurse : {true, false}) {
    SCOPED_TRACE(recurse ? "recurse" : "one level");
    useDisks(16 * 1024);
    list().ClearSelection();
    add("c:\\", {"[proj]", "top.o"});
    view.optionStates.recurse = recurse;
    view.optionStates.tree = true;
    ui.expectDisk(kFirstDisk);
    commands->backup().Backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    // main.o and top.o fall to *.o, out.bin to build/ and blob to the cache rule, which still lets
    // the tag file itself through. Without recursion the subdirectories add nothing, so the tag
    // file is absent as well.
    EXPECT_EQ(names(readBack()), recurse ? (Texts{"proj\\cache\\CACHEDIR.TAG", "proj\\main.c"})
                                         : (Texts{"proj\\main.c"}));
  }
  EXPECT_EQ(ExclusionsController::statusText(commands->exclusions().settings()),
            "Exclusions : *.o, build/, caches (CACHEDIR.TAG)");
  commands->exclusions().apply({});
  EXPECT_FALSE(commands->exclusions().active());
  // With nothing excluded the list holds a null pointer, not an empty set of rules.
  EXPECT_EQ(list().excludeRules(), nullptr);
  EXPECT_EQ(ExclusionsController::statusText({}), "");
}

}  // namespace
}  // namespace pavek::test
