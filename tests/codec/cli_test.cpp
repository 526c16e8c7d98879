/*
 * Runs the built pavek-cli through a shell and compares its exit status, its standard output and
 * the files it leaves. The codec's dots, size report and error messages are all expected on
 * standard output, and failures of the work (255) are kept apart from wrong usage (2).
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "codec_test_support.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

struct CliResult {
  int status = -1;
  std::string output;
};

// The status stays -1 when the pipe cannot be opened or the program ends by a signal, so neither
// passes for an exit code.
CliResult RunCli(const std::string& arguments) {
  CliResult result;
  const std::string command = std::string(PAVEK_CLI_PATH) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(PavekCli, CompressAndExpandPrintWhatTheCodecPrints) {
  TestDirectory dir;
  const std::string source = dir.writeFile("abc", std::string("abc"));
  const std::string stream = dir.join("abc.z");
  const std::string back = dir.join("abc.out");

  const CliResult compressed = RunCli("compress " + source + " " + stream);
  EXPECT_EQ(compressed.status, 0);
  EXPECT_EQ(compressed.output,
            ".\nInput bytes:        3\nOutput bytes:       7\nCompression ratio:  -133%\n");
  // The codes are a=00, b=01, c=10 and end=11, so the text is 00 01 10 11, or 1B, after the six
  // table bytes.
  EXPECT_EQ(TestDirectory::readFile(stream), Hex("61 63 01 01 01 00 1B"));

  const CliResult expanded = RunCli("expand " + stream + " " + back);
  EXPECT_EQ(expanded.status, 0);
  EXPECT_EQ(expanded.output, ".");
  EXPECT_EQ(TestDirectory::readFile(back), Bytes({'a', 'b', 'c'}));
}

TEST(PavekCli, RelativePathsAreTakenFromTheCurrentDirectory) {
  TestDirectory dir;
  dir.writeFile("aaaa", std::string("aaaa"));
  // RunCli puts the program's path before the first command only. That one runs in the test's own
  // directory, its output dropped and its status ignored because of the semicolon; the result is
  // that of the command after cd.
  const CliResult r = RunCli("compress aaaa aaaa.z >/dev/null; cd " + dir.path() + " && " +
                             PAVEK_CLI_PATH + " compress aaaa aaaa.z");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(TestDirectory::readFile(dir.join("aaaa.z")), Hex("61 61 04 00 F0"));
}

TEST(PavekCli, FailuresExitWith255AfterTheMessage) {
  TestDirectory dir;
  const CliResult missing = RunCli("compress " + dir.join("missing") + " " + dir.join("t"));
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.output, "Fatal error: Cannot open input file\n");

  // FF decodes to eight a's with no end code, so the input runs out. The dot for that byte was
  // already printed, and the message follows it on the same line.
  const std::string cut = dir.writeFile("cut", Hex("61 61 04 00 FF"));
  const CliResult truncated = RunCli("expand " + cut + " " + dir.join("t"));
  EXPECT_EQ(truncated.status, 255);
  EXPECT_EQ(truncated.output, ".Fatal error: Fatal error in InputBit!\n");
}

TEST(PavekCli, UnknownCommandOrWrongWordsShowUsage) {
  EXPECT_EQ(RunCli("").status, 2);
  EXPECT_EQ(RunCli("squash a b").status, 2);
  EXPECT_EQ(RunCli("compress onlyone").status, 2);
  EXPECT_EQ(RunCli("expand a b c").status, 2);
}

}  // namespace
}  // namespace pavek::test
