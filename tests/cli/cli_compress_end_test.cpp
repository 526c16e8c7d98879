#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

std::string noise(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t seed = 777;
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 23);
  }
  return bytes;
}

// --compress keeps the set rule (a file that does not shrink ends compression) and says at
// the end which file ended it and that --compress-each would go on; --compress-each says
// nothing of the kind.
TEST(CliCompressEnd, TheFileThatEndedCompressionIsNamed) {
  TestDirectory work;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "ligne " + std::to_string(i % 17) + " du journal\n";
  work.writeFile("src/doc/a.txt", text);
  work.writeFile("src/doc/b.gz", noise(4000));
  work.writeFile("src/doc/c.txt", text);
  struct Case {
    const char* option;
    const char* out;
    bool told;
  };
  for (const Case& c : {Case{"--compress", "out1", true}, Case{"--compress-each", "out2", false}}) {
    SCOPED_TRACE(c.option);
    work.makeDirectory(c.out);
    const CliResult r = runCli(std::string("backup --recurse --quiet ") + c.option + " --to " +
                                   quoted(work.join(c.out)) + " doc",
                               work.join("src"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string told =
        "pavek-cli backup : la compression s'est arrêtée à doc/b.gz, qui ne se réduisait pas : 1 "
        "fichier suivant stocké sans compression (--compress-each la tente sur chaque "
        "fichier)\n";
    EXPECT_EQ(r.err.find(told) != std::string::npos, c.told) << r.err;
  }
}

}  // namespace
}  // namespace pavek::test
