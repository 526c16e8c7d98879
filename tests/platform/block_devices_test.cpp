#include "platform/block_devices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_directory.h"

namespace pavek {
namespace {

// A loop device counts as a removable drive when the image behind it is no larger than a
// 2.88 MB floppy; a loop of a larger image (a system image, a snap) or one with nothing attached
// does not.
TEST(BlockDevices, LoopDevicesOfFloppySizeAreRemovable) {
  test::TestDirectory dir;
  struct Case {
    const char* name;
    const char* size;  // 512-byte sectors
    bool attached;
    const char* removableFlag;
  };
  const Case cases[] = {
      {"loop0", "2880", true, "0"},     // a 1.44 MB image
      {"loop1", "5760", true, "0"},     // 2.88 MB, the largest floppy
      {"loop2", "5761", true, "0"},     // one sector more
      {"loop3", "2097152", true, "0"},  // a 1 GiB image
      {"loop4", "0", false, "0"},       // nothing attached
      {"loop5", "720", false, "0"},     // no backing file: not a loop of an image
      {"sdb", "2880", false, "1"},      // a USB floppy drive, as before
      {"vda", "2880", false, "0"},      // a small fixed disk stays fixed
  };
  int minor = 0;
  for (const auto& c : cases) {
    const std::string block = "sys/block/" + std::string(c.name) + "/";
    dir.writeFile(block + "dev", "7:" + std::to_string(minor++) + "\n");
    dir.writeFile(block + "size", std::string(c.size) + "\n");
    dir.writeFile(block + "removable", std::string(c.removableFlag) + "\n");
    if (c.attached) dir.writeFile(block + "loop/backing_file", "/home/alice/disk.img\n");
  }
  std::vector<std::string> names;
  for (const auto& d : BlockDevices(dir.join("sys")).removable()) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"sdb", "loop0", "loop1"}));
}

}  // namespace
}  // namespace pavek
