#include "platform/shared_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/mount_library.h"
#include "platform/udisks_library.h"

namespace pavek {
namespace {

TEST(SharedLibrary, FindsTheFunctionsOfALibraryAndNothingElse) {
  const SharedLibrary libc("libc.so.6");
  ASSERT_TRUE(libc);
  decltype(&::getpid) ownPid = nullptr;
  ASSERT_TRUE(libc.find(ownPid, "getpid"));
  EXPECT_EQ(ownPid(), ::getpid());
  decltype(&::getpid) none = &::getpid;
  EXPECT_FALSE(libc.find(none, "pavek_no_such_function"));
  EXPECT_EQ(none, nullptr);

  const SharedLibrary missing("libpavek-no-such-library.so.9");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.find(none, "getpid"));
}

// Both libraries are installed with the program: every call the drive layer makes is found.
TEST(SharedLibrary, TheDriveLayersLibrariesHaveEveryCallItMakes) {
  EXPECT_NE(UdisksLibrary::get(), nullptr);
  EXPECT_NE(MountLibrary::get(), nullptr);
}

}  // namespace
}  // namespace pavek
