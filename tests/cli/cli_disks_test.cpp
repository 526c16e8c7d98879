#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cli_runner.h"
#include "small_disk.h"
#include "terminal_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// Bytes that do not compress, the same every run; from gives another run of them.
std::vector<std::uint8_t> scrambledBytes(std::size_t count, std::size_t from = 0) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<std::uint8_t>((i + from) * 2654435761u >> 13);
  return bytes;
}

// Without a terminal nobody can insert the next disk: the backup stops as a stop request
// does, says that its catalogue found no disk, and leaves what it wrote; exit 1.
TEST(CliDiskRefusal, AFullDiskWithoutATerminalEndsTheBackupCleanly) {
  TestDirectory work;
  work.writeFile("src/big.bin", scrambledBytes(150000));
  SmallDisk disk(work.join("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const CliResult r =
      runCli("backup --to " + quoted(work.join("disk")) + " big.bin", work.join("src"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Veuillez insérer le disk 2."), std::string::npos) << r.err;
  // Said once: the catalogue's later requests for a disk are refused without a word.
  EXPECT_EQ(r.err.find("Veuillez insérer le disk 2."), r.err.rfind("Veuillez insérer le disk 2."))
      << r.err;
  EXPECT_EQ(r.err.find("Requete : "), r.err.rfind("Requete : ")) << r.err;
  EXPECT_NE(r.err.find("Backup interrompu"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Le backup n'est pas terminé"), std::string::npos) << r.err;
  // Volume 1 stays on the disk as far as it was written.
  EXPECT_TRUE(fs::exists(work.join("disk/pak.001")));
  EXPECT_GT(fs::file_size(work.join("disk/pak.001")), 32768u);
}

// Simulated disks all live in DIR: once DIR is full, no further disk is made. The request is
// refused once, naming the full folder, and no empty volume follows; what was written whole is
// recovered and restored as it was.
TEST(CliDiskRefusal, SimulatedDisksStopWhenTheirFolderIsFull) {
  TestDirectory work;
  std::vector<std::string> names;
  for (int f = 0; f < 10; ++f) {
    names.push_back("f" + std::to_string(f) + ".bin");
    work.writeFile("src/" + names.back(), scrambledBytes(30000, 7919u * f));
  }
  SmallDisk disk(work.join("disk"), "160k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string args;
  for (const auto& n : names) args += " " + n;
  const CliResult r =
      runCli("backup --disk-size 64K --to " + quoted(work.join("disk")) + args, work.join("src"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Requete : " + work.join("disk") + " : plus de place sur le support"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Requete : "), r.err.rfind("Requete : ")) << r.err;
  int volumes = 0;
  for (const auto& entry : fs::directory_iterator(work.join("disk"))) {
    if (entry.path().filename().string().rfind("pak.", 0) != 0) continue;
    ++volumes;
    EXPECT_GT(fs::file_size(entry.path()), 2048u) << entry.path();  // never an empty volume
  }
  EXPECT_GE(volumes, 2);
  EXPECT_LE(volumes, 3);

  const CliResult recovered = runCli("recover " + quoted(work.join("disk")), work.path());
  ASSERT_NE(recovered.out.find("fichiers sauvés"), std::string::npos)
      << recovered.out << recovered.err;
  std::string last;
  for (const auto& entry : fs::directory_iterator(work.join("disk"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("pak.", 0) == 0 && name > last) last = name;
  }
  fs::create_directories(work.join("out"));
  const CliResult restored = runCli(
      "restore " + quoted(work.join("disk/" + last)) + " " + quoted(work.join("out")), work.path());
  int whole = 0;
  for (const auto& n : names) {
    if (!fs::exists(work.join("out/" + n))) continue;
    ++whole;
    EXPECT_EQ(TestDirectory::readFile(work.join("out/" + n)),
              TestDirectory::readFile(work.join("src/" + n)))
        << n;
  }
  EXPECT_GE(whole, 3) << restored.err;
}

// On a terminal the progress line is drawn at the first file; why the full disk cannot take
// the set is said on a line of its own, never after that line.
TEST(CliDiskRefusal, AFullDiskIsToldOnALineOfItsOwn) {
  if (!terminalAvailable()) GTEST_SKIP() << "script(1) is not installed";
  TestDirectory work;
  work.writeFile("src/big.bin", scrambledBytes(150000));
  SmallDisk disk(work.join("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const TerminalResult r =
      runCliOnTerminal("backup --to " + quoted(work.join("disk")) + " big.bin", work.join("src"));
  EXPECT_EQ(r.status, 1) << r.screen;
  const auto told = r.screen.find("pavek-cli backup : disk " + work.join("disk") + " : ");
  ASSERT_NE(told, std::string::npos) << r.screen;
  ASSERT_NE(r.screen.rfind("\rdisk 1  big.bin", told), std::string::npos) << r.screen;
  EXPECT_TRUE(r.screen[told - 1] == '\n' || r.screen[told - 1] == '\r') << r.screen;
}

}  // namespace
}  // namespace pavek::test

namespace pavek::test {
namespace {

// Named entries are restored in the order of their places in the set, not in the order the
// names are given; of two entries of one name the one written last ends on disk.
TEST(CliRestoreOrder, NamedEntriesFollowTheirPlacesInTheSet) {
  TestDirectory work;
  for (int i = 1; i <= 3; ++i) {
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      bytes[k] = static_cast<std::uint8_t>((k * 2654435761u >> 11) + static_cast<unsigned>(i));
    }
    work.writeFile("src/d" + std::to_string(i) + "/e" + std::to_string(4 - i) + ".bin", bytes);
  }
  work.writeFile("src/d1/same.txt", "first\n");
  work.writeFile("src/d3/same.txt", "last\n");
  work.makeDirectory("out");
  const CliResult b =
      runCli("backup --recurse --disk-size 360K --to " + quoted(work.join("out")) + " d1 d2 d3",
             work.join("src"));
  ASSERT_EQ(b.status, 0) << b.err;
  ASSERT_TRUE(fs::exists(work.join("out/pak.003")));
  const CliResult r = runCli("restore --verbose " + quoted(work.join("out/pak.003")) + " " +
                                 quoted(work.join("rest")) + " same.txt e1.bin e3.bin",
                             work.join("src"));
  // The later same.txt replaced the earlier: told, and not a whole success.
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("1 fichier en a remplacé un autre du même nom : same.txt"),
            std::string::npos)
      << r.err;
  // d1 (e3.bin, same.txt) on disk 1, d3 (e1.bin, same.txt) from disk 2 on.
  EXPECT_LT(r.err.find("e3.bin"), r.err.find("e1.bin")) << r.err;
  EXPECT_EQ(TestDirectory::readFile(work.join("rest/same.txt")),
            (std::vector<std::uint8_t>{'l', 'a', 's', 't', '\n'}));
}

// A removable drive named instead of a folder that gives no disk: the cause is named and
// nothing is asked for.
TEST(CliDiskRefusal, ADriveThatGivesNoDiskIsNamedWithItsCause) {
  TestDirectory work;
  work.writeFile("src/a.txt", "a\n");
  const CliResult b = runCli("backup --to device:/dev/pavek-no-such-disk a.txt", work.join("src"));
  EXPECT_EQ(b.status, 1) << b.err;
  EXPECT_NE(b.err.find("aucun disk utilisable dans device:/dev/pavek-no-such-disk : Le "
                       "périphérique /dev/pavek-no-such-disk est introuvable"),
            std::string::npos)
      << b.err;
  EXPECT_EQ(b.err.find("Veuillez insérer"), std::string::npos) << b.err;
  const CliResult l = runCli("list removable:99", work.path());
  EXPECT_EQ(l.status, 2) << l.err;
  EXPECT_NE(l.err.find("Aucun lecteur amovible n° 99 n'est branché"), std::string::npos) << l.err;
  const CliResult r = runCli("restore device:sdb " + quoted(work.join("rest")), work.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("périphérique invalide"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pavek::test
