#include "platform/medium_problem.h"

#include <gtest/gtest.h>

#include "fake_media.h"
#include "platform/removable_drive.h"

namespace pavek {
namespace {

using test::FakeMedia;

const DiskWanted kRequest{2, true, {}, true};

// What statvfs says of a mounted disk that cannot take a volume; a disk read from is judged
// by nothing of it.
TEST(MediumProblem, ReadOnlyDisksAndFileSystemsThatHideTheirRoom) {
  struct Case {
    unsigned long flags;
    fsblkcnt_t blocks;
    bool writing;
    bool spaceKnown;
    const char* says;  // nullptr: no problem
  };
  const Case cases[] = {
      {ST_RDONLY, 2847, true, false, "est en lecture seule"},
      {ST_RDONLY, 2847, true, true, "est en lecture seule"},  // a simulated disk as well
      {0, 0, true, false, "ne dit pas sa place libre (0 bloc : un montage FUSE)"},
      {0, 0, true, true, nullptr},  // the drive's own capacity counts, not statvfs
      {0, 2847, true, false, nullptr},
      {ST_RDONLY, 0, false, false, nullptr},  // read from: nothing against it
  };
  for (const auto& c : cases) {
    struct statvfs vfs {};
    vfs.f_flag = c.flags;
    vfs.f_blocks = c.blocks;
    const auto problem = mediumProblemOf(vfs, "/media/alice/DISK", c.writing, c.spaceKnown);
    if (c.says == nullptr) {
      EXPECT_FALSE(problem) << *problem;
      continue;
    }
    ASSERT_TRUE(problem) << c.says;
    EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    EXPECT_NE(problem->find("/media/alice/DISK"), std::string::npos) << *problem;
  }
}

// Each cause of a removable drive that gives no medium is named with what to do; an empty drive
// is none (the disk request itself says to insert one).
TEST(MediumProblem, RemovableDrivesNameWhyTheyGiveNoMedium) {
  FakeMedia media;
  auto drive = media.drive(true);
  EXPECT_EQ(drive->locate(kRequest), "");
  EXPECT_EQ(drive->problem(true), "");

  media.insert(1, FakeMedia::Mounting::Nobody);
  media.refuseMounts("wrong fs type, bad option, bad superblock on /dev/sdb");
  EXPECT_EQ(drive->locate(kRequest), "");
  EXPECT_NE(drive->problem(true).find("Le disk de /dev/sdb ne peut être monté (wrong fs type"),
            std::string::npos)
      << drive->problem(true);
  EXPECT_NE(drive->problem(false).find("formatez"), std::string::npos);

  auto unmountable = media.drive(false);  // no UDisks2 and no root
  EXPECT_EQ(unmountable->locate(kRequest), "");
  EXPECT_NE(unmountable->problem(true).find("n'est monté nulle part et PAVEK ne peut le monter"),
            std::string::npos)
      << unmountable->problem(true);

  auto missing = RemovableDrive::device("/dev/pavek-no-such-disk", media.system());
  EXPECT_EQ(missing->locate(kRequest), "");
  EXPECT_NE(missing->problem(true).find("/dev/pavek-no-such-disk est introuvable"),
            std::string::npos);
  auto seventh = RemovableDrive::nth(7, media.system());
  EXPECT_EQ(seventh->locate(kRequest), "");
  EXPECT_NE(seventh->problem(true).find("Aucun lecteur amovible n° 7 n'est branché"),
            std::string::npos);
}

// A disk mounted through FUSE has a device number of its own: it is found by the device its
// mount names, where the program can say what is wrong with it.
TEST(MediumProblem, AFuseMountIsFoundByItsSource) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::Nobody);
  const std::string point = media.mountByFuse();
  auto drive = media.drive(true);
  EXPECT_EQ(drive->locate(kRequest), point);
  EXPECT_EQ(media.mounts(), 1);  // nothing mounted over it
  EXPECT_EQ(drive->problem(false), "");
}

}  // namespace
}  // namespace pavek
