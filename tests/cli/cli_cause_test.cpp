#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

TEST(CliCause, ItemsTheSetCannotHoldAreNamedWithTheirCause) {
  TestDirectory work;
  const std::string longName = "d/" + std::string(40, 'x') + "/" + std::string(40, 'y') + ".txt";
  work.writeFile("src/" + longName, "far down\n");
  work.writeFile("src/d/kept.txt", "kept\n");
  work.writeFile("src/d/huge.img", "");
  fs::resize_file(work.join("src/d/huge.img"), 0x100000000ull);  // sparse: no disk space used
  work.makeDirectory("out");

  const CliResult r =
      runCli("backup --tree --recurse --to " + quoted(work.join("out")) + " d", work.join("src"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(work.join("src/" + longName) + " : son nom dans le backup fait 87 octets, " +
                       "79 au plus"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(work.join("src/d/huge.img") + " : il fait 4294967296 octets, 4 Gio ou plus"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("c:\\"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;  // one line each

  const CliResult listed = runCli("list " + quoted(work.join("out/pak.001")), work.path());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "d\\kept.txt");
}

TEST(CliCause, MessagesShowHostPaths) {
  TestDirectory work;
  work.writeFile("junk/pak.001", "not a set at all");
  const CliResult r = runCli("list " + quoted(work.join("junk/pak.001")), work.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Le fichier " + work.join("junk/pak.001") + " n'est pas un backup lisible."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("a:\\"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pavek::test
