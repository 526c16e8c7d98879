// The command line names the real cause of a failed entry from the reader's notice, whatever
// the wording of the message box it comes with.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "ordinary_user.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

TEST(CliNotice, AnEntryItsDestinationCannotTakeIsNamedWithTheCause) {
  TestDirectory work;
  work.writeFile("src/tree/a.txt", "alpha\n");
  work.makeDirectory("out");
  const CliResult written = runCli(
      "backup --tree --recurse --to " + quoted(work.join("out")) + " tree", work.join("src"));
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string dest = work.makeDirectory("dest");
  asOrdinaryUser({work.path()}, [&] {
    ASSERT_EQ(::chmod(dest.c_str(), 0555), 0);
    const CliResult r =
        runCli("restore " + quoted(work.join("out/pak.001")) + " " + quoted(dest), work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tree\\a.txt n'est pas restauré : "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(" + dest + ")"), std::string::npos) << r.err;
    // The cause line takes the place of the window's text.
    EXPECT_EQ(r.err.find("Impossible d'ouvrir la destination."), std::string::npos) << r.err;
    ::chmod(dest.c_str(), 0755);
  });
}

}  // namespace
}  // namespace pavek::test
