#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pavek::test {

// The state directory ($XDG_STATE_HOME) of this test process, in its scratch root: every test
// process keeps the catalogue work files of its backups apart from other tests' and the user's.
const std::string& ownStateHome();

// A scratch directory removed with everything in it when the object goes.
class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string join(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file (parents created), answering its host path.
  std::string writeFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  std::string writeFile(const std::string& relative, const std::string& text) const;
  std::string makeDirectory(const std::string& relative) const;

  static std::vector<std::uint8_t> readFile(const std::string& hostPath);
  static void removeTree(const std::string& hostPath);

 private:
  std::string path_;
};

}  // namespace pavek::test
