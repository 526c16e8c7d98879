#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/increment_plan.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

IncrementPlan::State stateOf(const struct stat& st, bool withChangeTime) {
  IncrementPlan::State state;
  state.size = static_cast<std::uint64_t>(st.st_size);
  state.mtimeSeconds = st.st_mtim.tv_sec;
  state.mtimeNanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  state.mode = static_cast<std::uint16_t>(st.st_mode & 07777);
  if (withChangeTime) {
    state.ctimeSeconds = st.st_ctim.tv_sec;
    state.ctimeNanoseconds = static_cast<std::uint32_t>(st.st_ctim.tv_nsec);
  }
  return state;
}

// A file whose change time alone moved (chmod to the mode it had): a row that kept the change
// time sees it; a row of a set written before the change time was kept still matches.
TEST(IncrementPlanTest, TheChangeTimeCountsOnlyWhereTheRowKeptIt) {
  TestDirectory work;
  work.writeFile("f.txt", "same\n");
  const std::string path = work.join("f.txt");
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);
  struct stat after {};
  for (int tries = 0; tries < 200; ++tries) {
    ASSERT_EQ(::chmod(path.c_str(), before.st_mode & 07777), 0);
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    if (after.st_ctim.tv_nsec != before.st_ctim.tv_nsec ||
        after.st_ctim.tv_sec != before.st_ctim.tv_sec) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(after.st_ctim.tv_nsec + after.st_ctim.tv_sec * 1000000000LL,
            before.st_ctim.tv_nsec + before.st_ctim.tv_sec * 1000000000LL);

  struct Case {
    const char* what;
    IncrementPlan::State state;
    bool unchanged;
  };
  const Case cases[] = {
      {"row without the change time", stateOf(before, false), true},
      {"row with the change time before the chmod", stateOf(before, true), false},
      {"row with the change time after it", stateOf(after, true), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IncrementPlan::unchanged(c.state, path, false), c.unchanged) << c.what;
  }
}

}  // namespace
}  // namespace pavek::test
