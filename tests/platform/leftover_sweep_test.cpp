#include "platform/leftover_sweep.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// A process id that was in use a moment ago and is gone now.
pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// What a killed restore or codec run left beside its targets goes at the next run in that
// folder; what a live run uses, and every other name, stays.
TEST(LeftoverSweep, RemovesWhatARunThatIsGoneLeft) {
  TestDirectory dir;
  const std::string gone = hex(static_cast<unsigned>(goneProcess()));
  const std::string alive = hex(static_cast<unsigned>(::getppid()));
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".pavek-" + gone + "-u3", true},
      {".pavek-" + gone + "-1f", true},
      {".pavek-" + alive + "-u3", false},
      {".pavek-" + hex(static_cast<unsigned>(::getpid())) + "-u1", false},
      {".pavek-zz-u1", false},
      {".pavek-" + gone + "-u", false},
      {".pavek-" + gone + "-notes", false},
      {"pavek-" + gone + "-u3", false},
      {".pavek-disk-abc123", false},
  };
  for (const Case& c : cases) dir.writeFile(c.name, "x");
  dir.makeDirectory(".pavek-" + gone + "-u9");  // a folder is never a leftover of ours
  sweepLeftovers(dir.path() + "/");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.join(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir.join(".pavek-" + gone + "-u9")));
}

}  // namespace
}  // namespace pavek::test
