#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// The libraries of the drive layer, which a command on files must not load: each costs every
// run its loading and start-up.
constexpr const char* kDriveLibraries[] = {"libudisks2",  "libgio-2.0",  "libgobject-2.0",
                                           "libglib-2.0", "libmount.so", "libblkid",
                                           "libselinux"};

// What the dynamic loader says of the libraries it opens for one run, with the run's status.
struct LoaderReport {
  int status = -1;
  std::string said;
};

LoaderReport runTellingLibraries(const std::string& words, const TestDirectory& work) {
  const std::string err = work.join("loader.txt");
  const std::string command = "cd " + quoted(work.path()) + " && LD_DEBUG=files " +
                              quoted(PAVEK_CLI) + " " + words + " </dev/null >/dev/null 2>" +
                              quoted(err);
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readOutput(err)};
}

TEST(CliStartUp, CommandsOnFilesLoadNoLibraryOfTheDriveLayer) {
  TestDirectory work;
  work.writeFile("src/notes.txt", std::string(5000, 'a') + "the rest of the notes\n");
  work.makeDirectory("set");
  const struct {
    const char* words;
  } cases[] = {
      {"--version"},
      {"compress src/notes.txt notes.huf"},
      {"expand notes.huf notes.back"},
      {"backup --to set src"},
      {"list set/pak.001"},
      {"test set/pak.001"},
      {"restore set/pak.001 out"},
      {"compare set/pak.001 src"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const LoaderReport run = runTellingLibraries(c.words, work);
    EXPECT_EQ(run.status, 0);
    // The loader did speak, so that silence about a library means something.
    ASSERT_NE(run.said.find("libc.so"), std::string::npos) << run.said;
    for (const char* library : kDriveLibraries) {
      EXPECT_EQ(run.said.find(library), std::string::npos) << library << " loaded:\n" << run.said;
    }
  }
  EXPECT_EQ(TestDirectory::readFile(work.join("notes.back")),
            TestDirectory::readFile(work.join("src/notes.txt")));
}

}  // namespace
}  // namespace pavek::test
