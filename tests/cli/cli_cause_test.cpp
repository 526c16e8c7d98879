/*
 * Checks that the program explains a failure in terms the user can act on: the path as the host
 * knows it, followed by the cause. One test backs up a folder where two files cannot be stored and
 * a third can, and expects the third in the set; the other opens a file that is not a set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

TEST(CliCause, ItemsTheSetCannotHoldAreNamedWithTheirCause) {
  // In the plain form long names ride in the extra string beside the checksum: 130 bytes at
  // most, 79 when --no-checksums keeps the extra strings empty.
  struct Case {
    const char* flags;
    // With 100 the whole name is 2 + 40 + 1 + 100 = 143 bytes, and with 44 it is 87, the figures
    // quoted in the causes.
    std::size_t fileNameBytes;  // the entry name is "d/" + 40 + "/" + this
    const char* cause;
  };
  for (const Case c :
       {Case{"--no-attributes ", 100, "son nom dans le backup fait 143 octets, 130 au plus"},
        Case{"--no-checksums ", 44, "son nom dans le backup fait 87 octets, 79 au plus"}}) {
    SCOPED_TRACE(c.flags);
    TestDirectory work;
    // The 4 subtracted is the length of .txt, so fileNameBytes must be at least 4 or the unsigned
    // result wraps.
    const std::string longName =
        "d/" + std::string(40, 'x') + "/" + std::string(c.fileNameBytes - 4, 'y') + ".txt";
    work.writeFile("src/" + longName, "far down\n");
    work.writeFile("src/d/kept.txt", "kept\n");
    work.writeFile("src/d/huge.img", "");
    // Exactly 2^32 bytes, one more than an unsigned 32-bit number can hold and so the smallest
    // size refused.
    fs::resize_file(work.join("src/d/huge.img"), 0x100000000ull);  // sparse: no disk space used
    work.makeDirectory("out");

    const CliResult r = runCli(std::string("backup ") + c.flags + "--tree --recurse --to " +
                                   quoted(work.join("out")) + " d",
                               work.join("src"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(work.join("src/" + longName) + " : " + c.cause), std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find(work.join("src/d/huge.img") + " : il fait 4294967296 octets, 4 Gio ou plus"),
        std::string::npos)
        << r.err;
    // The message must not show the file under a drive-letter path.
    EXPECT_EQ(r.err.find("c:\\"), std::string::npos) << r.err;
    // One line each, then the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    EXPECT_NE(r.err.find("\n2 fichiers non sauvegardés\n"), std::string::npos) << r.err;

    const CliResult listed = runCli("list " + quoted(work.join("out/pak.001")), work.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The two refusals did not spoil the set: the remaining file is its first entry.
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "d\\kept.txt");
  }
}

TEST(CliCause, MessagesShowHostPaths) {
  TestDirectory work;
  work.writeFile("junk/pak.001", "not a set at all");
  const CliResult r = runCli("list " + quoted(work.join("junk/pak.001")), work.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Le fichier " + work.join("junk/pak.001") + " n'est pas un backup lisible."),
            std::string::npos)
      << r.err;
  // The volume must not appear under a diskette drive name either.
  EXPECT_EQ(r.err.find("a:\\"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pavek::test
