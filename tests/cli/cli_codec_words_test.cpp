// compress and expand through the one CLI runner: what the codec prints, relative paths, the
// fatal errors and the usage.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "codec_test_support.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// Three bytes grow to seven here, and the ratio goes negative: 100 - 7 * 100 / 3 is 100 - 233 =
// -133 in whole numbers.
TEST(PavekCli, CompressAndExpandPrintWhatTheCodecPrints) {
  TestDirectory dir;
  const std::string source = dir.writeFile("abc", std::string("abc"));
  const std::string stream = dir.join("abc.z");
  const std::string back = dir.join("abc.out");

  const CliResult compressed = runCli("compress " + source + " " + stream, dir.path());
  EXPECT_EQ(compressed.status, 0);
  EXPECT_EQ(compressed.out,
            ".\nInput bytes:        3\nOutput bytes:       7\nCompression ratio:  -133%\n");
  EXPECT_EQ(TestDirectory::readFile(stream), Hex("61 63 01 01 01 00 1B"));

  const CliResult expanded = runCli("expand " + stream + " " + back, dir.path());
  EXPECT_EQ(expanded.status, 0);
  // Expanding prints the progress dot alone, with no line end and no byte counts.
  EXPECT_EQ(expanded.out, ".");
  EXPECT_EQ(TestDirectory::readFile(back), Bytes({'a', 'b', 'c'}));
}

TEST(PavekCli, RelativePathsAreTakenFromTheCurrentDirectory) {
  TestDirectory dir;
  TestDirectory elsewhere;
  dir.writeFile("aaaa", std::string("aaaa"));
  // The same words fail where aaaa does not exist, so the success below can only come from the
  // directory the command runs in.
  EXPECT_EQ(runCli("compress aaaa aaaa.z", elsewhere.path()).status, 255);
  const CliResult r = runCli("compress aaaa aaaa.z", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(TestDirectory::readFile(dir.join("aaaa.z")), Hex("61 61 04 00 F0"));
}

TEST(PavekCli, FailuresExitWith255AfterTheMessage) {
  TestDirectory dir;
  const CliResult missing =
      runCli("compress " + dir.join("missing") + " " + dir.join("t"), dir.path());
  EXPECT_EQ(missing.status, 255);
  // The message is expected on standard output, and no dot comes before it, since the input could
  // not be opened.
  EXPECT_EQ(missing.out, "Fatal error: Cannot open input file\n");

  // The first four bytes are those of the aaaa stream in the test above, but the last is FF
  // instead of F0. Reading runs past the end after the first dot is printed, so the message
  // follows that dot on the same line.
  const std::string cut = dir.writeFile("cut", Hex("61 61 04 00 FF"));
  const CliResult truncated = runCli("expand " + cut + " " + dir.join("t"), dir.path());
  EXPECT_EQ(truncated.status, 255);
  EXPECT_EQ(truncated.out, ".Fatal error: Fatal error in InputBit!\n");
}

// Covers no command, an unknown one, one path too few and one too many. None of the named files
// was created, so status 2 rather than 255 shows that the words are judged before a file is
// opened.
TEST(PavekCli, UnknownCommandOrWrongWordsShowUsage) {
  TestDirectory dir;
  EXPECT_EQ(runCli("", dir.path()).status, 2);
  EXPECT_EQ(runCli("squash a b", dir.path()).status, 2);
  EXPECT_EQ(runCli("compress onlyone", dir.path()).status, 2);
  EXPECT_EQ(runCli("expand a b c", dir.path()).status, 2);
}

}  // namespace
}  // namespace pavek::test
