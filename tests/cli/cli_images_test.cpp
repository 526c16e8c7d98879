#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "platform/fat_image.h"
#include "platform/tool_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// 1.44 MB FAT12 as mkfs.fat and mformat make it: 1 boot sector, two FATs of 9 sectors and a
// root folder of 224 entries (14 sectors) come before the first cluster.
constexpr std::uint64_t kFirstDataByte = (1 + 2 * 9 + 14) * 512;

bool toolsPresent() {
  return FatImage::toolsPresent() && !ToolRunner::find("mkfs.fat").empty() &&
         !ToolRunner::find("fsck.fat").empty();
}

std::vector<std::string> imagesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".img") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The root names mdir lists, as a user would see them.
std::string mdirNames(const std::string& image) {
  return ToolRunner::run("mdir", {"-a", "-b", "-i", image, "::/"}).out;
}

class CliImages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolsPresent()) GTEST_SKIP() << "mtools or dosfstools is not installed";
    work.makeDirectory("images");
    work.makeDirectory("rest");
  }
  // Files that do not compress, spread over several 1.44 MB disks.
  void writeFiles(int count, std::size_t size) {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "tree/f%02d.bin", i);
      work.writeFile(std::string("src/") + name, noise(size, static_cast<std::uint32_t>(i + 3)));
    }
  }
  void expectRestored(const std::vector<std::string>& skip = {}) {
    for (const auto& e : fs::recursive_directory_iterator(work.join("src/tree"))) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
      const fs::path rel = fs::relative(e.path(), work.join("src"));
      EXPECT_EQ(TestDirectory::readFile(work.join("rest/" + rel.string())),
                TestDirectory::readFile(e.path().string()))
          << rel;
    }
  }
  TestDirectory work;
};

// A set written onto 1.44 MB images: one volume per image, each image a sound FAT file system
// that mdir lists, and the restore from the last image finds every other one by itself.
TEST_F(CliImages, ASetAcrossFiveImagesRestoresAndEveryImageIsSound) {
  writeFiles(12, 560000);  // 6.7 MB: five disks
  const CliResult b =
      runCli("backup --tree --recurse --to-images " + test::quoted(work.join("images")) + " tree",
             work.join("src"));
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.err.find("Veuillez insérer"), std::string::npos) << b.err;
  const auto images = imagesIn(work.join("images"));
  ASSERT_EQ(images.size(), 5u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    char volume[32];
    std::snprintf(volume, sizeof volume, "pak.%03zu", i + 1);
    EXPECT_EQ(fs::path(images[i]).filename().string(), "disk-00" + std::to_string(i + 1) + ".img");
    EXPECT_EQ(fs::file_size(images[i]), 1474560u);
    const auto fsck = ToolRunner::run("fsck.fat", {"-n", images[i]});
    EXPECT_TRUE(fsck.ok()) << images[i] << "\n" << fsck.out << fsck.err;
    EXPECT_EQ(mdirNames(images[i]), "::/" + std::string(volume) + "\n") << images[i];
  }
  // Nothing but the images is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(work.join("images")), fs::directory_iterator()),
            5);
  const CliResult r = runCli(
      "restore --tree " + test::quoted(images.back()) + " " + test::quoted(work.join("rest")),
      work.join("src"));
  ASSERT_EQ(r.status, 0) << r.err;
  expectRestored();
  const CliResult t = runCli("test " + test::quoted(images.back()), work.join("src"));
  EXPECT_EQ(t.status, 0) << t.err;
  // Given a disk of the middle, the drive offers the last one itself when it is asked for.
  const CliResult last = runCli("list " + test::quoted(images.back()), work.join("src"));
  const CliResult middle = runCli("list " + test::quoted(images[2]), work.join("src"));
  EXPECT_EQ(middle.status, 0) << middle.err;
  EXPECT_EQ(middle.out, last.out);
  EXPECT_NE(last.out.find("f11.bin"), std::string::npos) << last.out;
}

// Dumps of real floppies: images made by mkfs.fat and filled by mcopy, one volume each, beside
// a file of the floppy's own, read as any other images; and a set restored from every floppy
// format.
TEST_F(CliImages, ImagesMadeByMkfsAndMcopyAreRead) {
  writeFiles(3, 300000);
  const std::pair<const char*, const char*> formats[] = {
      {"360K", "360"}, {"720K", "720"}, {"1.2M", "1200"}, {"2.88M", "2880"}};
  for (const auto& [size, kilobytes] : formats) {
    SCOPED_TRACE(size);
    const std::string out = work.makeDirectory(std::string("out-") + size);
    const CliResult b = runCli("backup --tree --recurse --disk-size " + std::string(size) +
                                   " --to " + test::quoted(out) + " tree",
                               work.join("src"));
    ASSERT_EQ(b.status, 0) << b.err;
    std::vector<std::string> volumes;
    for (const auto& e : fs::directory_iterator(out)) volumes.push_back(e.path().string());
    std::sort(volumes.begin(), volumes.end());
    const std::string dumps = work.makeDirectory(std::string("dumps-") + size);
    std::string last;
    for (std::size_t n = 0; n < volumes.size(); ++n) {
      last = dumps + "/floppy" + std::to_string(n + 1) + ".img";
      ASSERT_TRUE(ToolRunner::run("mkfs.fat", {"-C", last, kilobytes}).ok());
      // The volume under an upper-case name, as DOS wrote it, and a file of the disk's own
      // where there is room for one.
      const std::string dosName = "::/PAK" + fs::path(volumes[n]).extension().string();
      ASSERT_TRUE(ToolRunner::run("mcopy", {"-i", last, volumes[n], dosName}).ok());
      ToolRunner::run("mcopy", {"-i", last, work.writeFile("readme", "hello\n"), "::/README"});
    }
    fs::remove_all(work.join("rest"));
    const CliResult r =
        runCli("restore --tree " + test::quoted(last) + " " + test::quoted(work.join("rest")),
               work.join("src"));
    ASSERT_EQ(r.status, 0) << r.err;
    expectRestored();
  }
}

// A cluster of one image zeroed, as a bad sector leaves a ddrescue dump: the files stored
// there are named damaged and not restored; every other file comes back whole.
TEST_F(CliImages, AZeroedClusterCostsOnlyTheFilesInIt) {
  writeFiles(30, 100000);  // 3 MB in files of 100 KB: three disks
  const CliResult b =
      runCli("backup --tree --recurse --to-images " + test::quoted(work.join("images")) + " tree",
             work.join("src"));
  ASSERT_EQ(b.status, 0) << b.err;
  const auto images = imagesIn(work.join("images"));
  ASSERT_EQ(images.size(), 3u);
  {
    std::fstream image(images[1], std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(static_cast<std::streamoff>(kFirstDataByte + 600 * 512));
    const std::vector<char> zeros(512, 0);
    image.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  const CliResult r = runCli(
      "restore --tree " + test::quoted(images.back()) + " " + test::quoted(work.join("rest")),
      work.join("src"));
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> damaged;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.bin", i);
    if (r.err.find(name) != std::string::npos) damaged.push_back(name);
  }
  ASSERT_GE(damaged.size(), 1u) << r.err;
  EXPECT_LE(damaged.size(), 2u) << r.err;
  for (const auto& name : damaged) {
    EXPECT_FALSE(fs::exists(work.join("rest/tree/" + name))) << name;
  }
  expectRestored(damaged);
}

// An image of a floppy that holds files of its own takes the volume beside them; quick clear
// empties it first, only when asked; an image that holds a volume of a set is never written on.
TEST_F(CliImages, AnImageKeepsItsOwnFilesUnlessQuickClearIsAsked) {
  work.writeFile("src/tree/small.txt", "a few words\n");
  const std::string own = work.join("images/disk-001.img");
  ASSERT_TRUE(ToolRunner::run("mkfs.fat", {"-C", own, "1440"}).ok());
  const std::string letter = work.writeFile("letter.txt", "Cher ami,\n");
  ASSERT_TRUE(ToolRunner::run("mcopy", {"-i", own, letter, "::/LETTER.TXT"}).ok());

  const std::string backup =
      "backup --tree --recurse --to-images " + test::quoted(work.join("images")) + " tree";
  ASSERT_EQ(runCli(backup, work.join("src")).status, 0);
  EXPECT_EQ(mdirNames(own), "::/LETTER.TXT\n::/pak.001\n");
  // The image now holds a set: a second backup takes a new image.
  ASSERT_EQ(runCli(backup + " --name second", work.join("src")).status, 0);
  EXPECT_EQ(mdirNames(own), "::/LETTER.TXT\n::/pak.001\n");
  EXPECT_EQ(mdirNames(work.join("images/disk-002.img")), "::/second.001\n");

  const std::string other = work.join("images/disk-003.img");
  ASSERT_TRUE(ToolRunner::run("mkfs.fat", {"-C", other, "1440"}).ok());
  ASSERT_TRUE(ToolRunner::run("mcopy", {"-i", other, letter, "::/LETTER.TXT"}).ok());
  ASSERT_EQ(runCli(backup + " --name third --quick-clear", work.join("src")).status, 0);
  EXPECT_EQ(mdirNames(other), "::/third.001\n");
  EXPECT_TRUE(ToolRunner::run("fsck.fat", {"-n", other}).ok());
  const CliResult r = runCli(
      "restore " + test::quoted(other) + " " + test::quoted(work.join("rest")), work.join("src"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TestDirectory::readFile(work.join("rest/small.txt")).size(), 12u);
}

// What cannot be an image is named as such, and only floppy formats are made.
TEST_F(CliImages, RefusesWhatIsNoImageAndSizesNoFloppyHas) {
  const std::string text = work.writeFile("notes.txt", "not a disk\n");
  const CliResult l = runCli("list " + test::quoted(text), work.path());
  EXPECT_EQ(l.status, 2);
  EXPECT_NE(l.err.find("ni une image de disquette lisible"), std::string::npos) << l.err;
  // What the image tools would say of it is no help: not shown.
  EXPECT_EQ(l.err.find("image illisible"), std::string::npos) << l.err;
  EXPECT_EQ(l.err.find("Cannot"), std::string::npos) << l.err;
  work.writeFile("src/tree/a.txt", "a\n");
  const CliResult b =
      runCli("backup --disk-size 100000 --to-images " + test::quoted(work.join("images")) + " tree",
             work.join("src"));
  EXPECT_EQ(b.status, 2);
  EXPECT_NE(b.err.find("taille d'une disquette"), std::string::npos) << b.err;
  EXPECT_TRUE(imagesIn(work.join("images")).empty());
}

}  // namespace
}  // namespace pavek::test
