#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// A real disk that fills up: a small tmpfs of the test's own (only where mounting is allowed).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount(folder_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Without a terminal nobody can insert the next disk: the backup stops as a stop request
// does, says that its catalogue found no disk, and leaves what it wrote; exit 1.
TEST(CliDiskRefusal, AFullDiskWithoutATerminalEndsTheBackupCleanly) {
  TestDirectory work;
  std::vector<std::uint8_t> bytes(150000);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  work.writeFile("src/big.bin", bytes);
  SmallDisk disk(work.join("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const CliResult r =
      runCli("backup --to " + quoted(work.join("disk")) + " big.bin", work.join("src"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Veuillez insérer le disk 2."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Backup interrompu"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Le backup n'est pas terminé"), std::string::npos) << r.err;
  // Volume 1 stays on the disk as far as it was written.
  EXPECT_TRUE(fs::exists(work.join("disk/pak.001")));
  EXPECT_GT(fs::file_size(work.join("disk/pak.001")), 32768u);
}

}  // namespace
}  // namespace pavek::test
