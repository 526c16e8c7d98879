/*
 * Runs a test part under a user id that file permissions bind, forking a child when the caller is
 * root. The child hands over the trees, drops its ids, runs the body and reports through its exit
 * status; what the body changes in memory stays in the child.
 */
#include "ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "test_directory.h"

namespace pavek::test {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

void giveAway(const std::string& tree) {
  if (tree.empty()) return;
  std::error_code ec;
  // lchown changes a link itself, so one leading out of the tree does not give its target away.
  if (::lchown(tree.c_str(), kNobody, kNogroup) != 0) return;
  for (auto it = fs::recursive_directory_iterator(tree, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    (void)::lchown(it->path().c_str(), kNobody, kNogroup);
  }
}

}  // namespace

void asOrdinaryUser(const std::vector<std::string>& trees, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    for (const std::string& tree : trees) giveAway(tree);
    giveAway(ownStateHome());
    // The user id goes last: once root is dropped, the groups can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 ||
        ::geteuid() == 0) {
      std::fputs("could not become an ordinary user\n", stderr);
      std::_Exit(2);
    }
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "exception";
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and flushes nothing, hence the flushes before it.
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as an ordinary user failed (its messages are above)";
}

}  // namespace pavek::test
