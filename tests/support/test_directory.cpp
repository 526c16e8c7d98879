/*
 * Gives a test a real folder of its own and helpers to fill and read it. The constructor brings up
 * the process's scratch root before it reads $TMPDIR, then makes a uniquely named folder there,
 * which the destructor removes. Failures to make, write or read throw, while removal ignores
 * errors and leaves what it could not delete.
 */
#include "test_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "scratch_root.h"

namespace pavek::test {

namespace fs = std::filesystem;

// Empty when the scratch root or its state folder could not be made.
const std::string& ownStateHome() {
  return ScratchRoot::get().stateHome();
}

TestDirectory::TestDirectory() {
  ScratchRoot::get();  // $TMPDIR is the process's scratch root from here on
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  std::string name = base + "/pavek-test-XXXXXX";
  // mkdtemp replaces the X's inside name, which afterwards holds the real path.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TestDirectory::~TestDirectory() {
  removeTree(path_);
}

std::string TestDirectory::writeFile(const std::string& relative,
                                     const std::vector<std::uint8_t>& bytes) const {
  const std::string p = join(relative);
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string TestDirectory::writeFile(const std::string& relative, const std::string& text) const {
  return writeFile(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TestDirectory::makeDirectory(const std::string& relative) const {
  const std::string p = join(relative);
  fs::create_directories(p);
  return p;
}

std::vector<std::uint8_t> TestDirectory::readFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + hostPath);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void TestDirectory::removeTree(const std::string& hostPath) {
  std::error_code ec;
  // Read-only entries inside would stop the removal; give write permission back first.
  for (auto it = fs::recursive_directory_iterator(hostPath, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Setting permissions follows a link and would change its target, perhaps outside the tree;
    // remove_all deletes the link itself, so its target's mode does not matter.
    if (!it->is_symlink()) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(hostPath, ec);
}

}  // namespace pavek::test
