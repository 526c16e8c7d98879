#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace pavek::test {

// A real disk that fills up: a small tmpfs of the test's own (only where mounting is allowed).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder, const std::string& size = "64k") : folder_(folder) {
    std::filesystem::create_directories(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount(folder_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace pavek::test
