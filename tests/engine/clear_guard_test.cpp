/*
 * Tries checkClear, which decides whether a folder may be cleared given the sources of a backup,
 * on a small tree of real folders and symbolic links. Paths are compared by what they lead to, not
 * by their spelling, so links, "." and ".." must not hide that a folder and a source overlap. HOME
 * is pointed into the tree for each test, which makes the home directory cases independent of who
 * runs them.
 */
#include "engine/clear_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_directory.h"

namespace pavek {
namespace {

using test::TestDirectory;

// q/sub/f, q/other, a folder sharing a prefix with q's name, and links both ways.
class ClearGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    work.writeFile("q/sub/f", "source");
    work.writeFile("q/top.txt", "source");
    work.makeDirectory("q/other");
    work.makeDirectory("qq");
    work.makeDirectory("disk");
    ::symlink(work.join("q/sub").c_str(), work.join("link-to-sub").c_str());
    ::symlink(work.join("disk").c_str(), work.join("q/link-to-disk").c_str());
    // The old value is copied into a string before setenv, since the pointer from getenv may not
    // outlive the change.
    const char* home = std::getenv("HOME");
    savedHome = home != nullptr ? home : "";
    ::setenv("HOME", work.join("home/alice").c_str(), 1);
    work.makeDirectory("home/alice");
  }
  void TearDown() override { ::setenv("HOME", savedHome.c_str(), 1); }
  std::string at(const std::string& relative) const { return work.join(relative); }

  TestDirectory work;
  std::string savedHome;
};

TEST_F(ClearGuard, RefusesAFolderThatIsHoldsOrLiesInsideASource) {
  struct Case {
    std::string folder;
    std::vector<std::string> sources;
    ClearRefusal expected;
  };
  // HOME is home/alice here: that folder and its parent are refused, but a folder below it is
  // allowed, even one that does not exist, like home/alice/stick.
  const std::vector<Case> cases = {
      {at("q/sub"), {at("q/sub")}, ClearRefusal::IsSource},
      {at("q/sub/"), {at("q/./sub")}, ClearRefusal::IsSource},
      {at("q"), {at("q/sub/f")}, ClearRefusal::HoldsSource},
      {at("q/sub"), {at("q")}, ClearRefusal::InsideSource},  // cd q; --to sub .
      {at("link-to-sub"), {at("q")}, ClearRefusal::InsideSource},
      {at("q/sub"), {at("link-to-sub")}, ClearRefusal::IsSource},
      {at("disk"), {at("q/link-to-disk")}, ClearRefusal::IsSource},  // what the link names
      {at("q"), {at("link-to-sub")}, ClearRefusal::HoldsSource},
      {at("q/other"), {at("q/sub"), at("q/top.txt")}, ClearRefusal::None},
      {at("qq"), {at("q")}, ClearRefusal::None},  // a name sharing a prefix is another folder
      {at("disk"), {at("q/sub/f"), at("q/top.txt")}, ClearRefusal::None},
      {at("home/alice"), {at("q")}, ClearRefusal::HomeDirectory},
      {at("home"), {at("q")}, ClearRefusal::HomeDirectory},
      {at("home/alice/stick"), {at("q")}, ClearRefusal::None},
      {"/", {at("q")}, ClearRefusal::FileSystemRoot},
      {at("q/../qq"), {at("q")}, ClearRefusal::None},
  };
  for (const Case& c : cases) {
    const ClearVerdict verdict = checkClear(c.folder, c.sources);
    EXPECT_EQ(verdict.refusal, c.expected) << c.folder;
    // Only the refusals that concern a source must name one; those for the home directory and the
    // root hold whatever the sources are.
    if (c.expected != ClearRefusal::None && !c.sources.empty() &&
        c.expected != ClearRefusal::HomeDirectory && c.expected != ClearRefusal::FileSystemRoot) {
      EXPECT_FALSE(verdict.source.empty()) << c.folder;
    }
  }
}

}  // namespace
}  // namespace pavek
