#include "platform/image_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/tool_runner.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

DiskWanted fresh(int volume) {
  return {volume, true, {}, true};
}
DiskWanted reading(int volume, std::string file) {
  return {volume, false, std::move(file), true};
}

std::vector<std::string> rootNames(const std::string& image) {
  std::vector<std::string> out;
  const auto entries = FatImage(image).list();
  if (entries) {
    for (const auto& e : *entries) out.push_back(e.name);
  }
  return out;
}

class ImageDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FatImage::toolsPresent()) GTEST_SKIP() << "mtools is not installed";
    box = dir.makeDirectory("box");
  }
  test::TestDirectory dir;
  std::string box;
};

// Each new volume is written onto a new image of the drive's format; the image's free space is
// the drive's, and what was written reaches the image when the disk is taken out.
TEST_F(ImageDriveTest, NewVolumesGoOntoNewImages) {
  ImageDrive drive(box, 720);
  ASSERT_TRUE(drive.ok());
  const std::string root = drive.locate(fresh(1));
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(drive.inDrive(), box + "/disk-001.img");
  ASSERT_TRUE(drive.capacity());
  EXPECT_EQ(drive.capacity()->bytes, 730112u);
  EXPECT_EQ(drive.capacity()->clusterBytes, 1024u);
  std::ofstream(root + "/pak.001") << "volume one";
  EXPECT_EQ(drive.locate(fresh(2)), root);  // the drive's folder stays; the disk changes
  EXPECT_EQ(drive.inDrive(), box + "/disk-002.img");
  EXPECT_FALSE(fs::exists(root + "/pak.001"));
  std::ofstream(root + "/pak.002") << "volume two";
  EXPECT_TRUE(drive.takeOut());
  EXPECT_EQ(rootNames(box + "/disk-001.img"), (std::vector<std::string>{"pak.001"}));
  EXPECT_EQ(rootNames(box + "/disk-002.img"), (std::vector<std::string>{"pak.002"}));
  EXPECT_TRUE(drive.faults().empty());
}

// A restore finds the image holding the volume asked for, the newest first; asked again for
// the same volume (that one was another set's), the next image that holds it.
TEST_F(ImageDriveTest, ReadingFindsTheImageThatHoldsTheVolume) {
  {
    ImageDrive writer(box, 1440);
    for (int i = 1; i <= 3; ++i) {
      const std::string root = writer.locate(fresh(i));
      std::ofstream(root + "/" + (i == 2 ? "other.001" : "pak.00" + std::to_string(i))) << i;
    }
  }
  ImageDrive drive(box, 1440);
  std::string root = drive.locate(reading(1, "PAK.001"));
  EXPECT_EQ(drive.inDrive(), box + "/disk-001.img");
  EXPECT_TRUE(fs::exists(root + "/pak.001"));
  EXPECT_FALSE(drive.capacity());  // nothing is written on a disk taken for reading
  root = drive.locate(reading(3, "pak.003"));
  EXPECT_EQ(drive.inDrive(), box + "/disk-003.img");
  root = drive.locate(reading(DiskWanted::kLastDisk, ""));
  EXPECT_EQ(drive.inDrive(), box + "/disk-003.img");  // the disk in the drive holds a volume
  root = drive.locate(reading(DiskWanted::kLastDisk, ""));
  EXPECT_EQ(drive.inDrive(), box + "/disk-002.img");  // asked again: the next one
  root = drive.locate(reading(5, "pak.005"));
  EXPECT_EQ(drive.inDrive(), "");
  EXPECT_TRUE(fs::is_empty(root));
}

// A volume the image cannot take (here the image file was cut short meanwhile) is kept in a
// folder named for the image, beside it, and the fault is told.
TEST_F(ImageDriveTest, AVolumeTheImageRefusesIsKeptBesideIt) {
  ImageDrive drive(box, 1440);
  const std::string root = drive.locate(fresh(1));
  std::ofstream(root + "/pak.001") << "volume one";
  fs::resize_file(box + "/disk-001.img", 0);
  EXPECT_FALSE(drive.takeOut());
  ASSERT_EQ(drive.faults().size(), 1u);
  EXPECT_NE(drive.faults()[0].find("disk-001.img : pak.001 n'a pu y être écrit"), std::string::npos)
      << drive.faults()[0];
  std::ifstream kept(box + "/disk-001/pak.001");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "volume one");
}

// Without mtools no image can be made: the drive says so, naming the package to install.
TEST_F(ImageDriveTest, WithoutMtoolsTheDriveNamesThePackage) {
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", dir.makeDirectory("empty").c_str(), 1);
  ImageDrive drive(box, 1440);
  const std::string root = drive.locate(fresh(1));
  const std::string problem = drive.problem(true);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(root, "");
  EXPECT_NE(problem.find("mformat est introuvable (paquet mtools)"), std::string::npos) << problem;
  EXPECT_EQ(drive.problem(false), "");
  EXPECT_TRUE(fs::is_empty(box));
}

}  // namespace
}  // namespace pavek
