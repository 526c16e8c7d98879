#include "platform/udisks_mount_service.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pavek {
namespace {

namespace fs = std::filesystem;

TEST(UdisksMountService, NoSystemBusMeansNoService) {
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Copied before setenv, which may invalidate the pointer getenv gave.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pavek-test-bus", 1);
  EXPECT_EQ(UdisksMountService::connect(), nullptr);
  if (saved) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

// Run by udisks/run_with_mock.sh against a stand-in service with one device, sdb (8:16).
TEST(UdisksMountService, MountsAndUnmountsThroughTheService) {
  const char* media = std::getenv("PAVEK_UDISKS_MOCK_MEDIA");
  if (media == nullptr) GTEST_SKIP() << "needs the stand-in UDisks2 service";
  auto service = UdisksMountService::connect();
  ASSERT_NE(service, nullptr);
  // The same device is passed both as a path and as a number, 8:16 for sdb.
  const dev_t sdb = makedev(8, 16);
  const std::string first = service->mount("/dev/sdb", sdb);
  EXPECT_EQ(first, std::string(media) + "/DISK-1");
  EXPECT_TRUE(fs::is_directory(first));
  // Asked again while it is mounted: where it is.
  EXPECT_EQ(service->mount("/dev/sdb", sdb), first);
  EXPECT_EQ(service->mount("/dev/sdc", makedev(8, 32)), "");  // the service has no such device
  EXPECT_TRUE(service->unmount("/dev/sdb", sdb, first));
  EXPECT_FALSE(fs::exists(first));
  // Nothing is mounted by now, so a repeated unmount reports failure.
  EXPECT_FALSE(service->unmount("/dev/sdb", sdb, first));
  // The folder goes from DISK-1 to DISK-2, which shows a new mount rather than the earlier answer
  // repeated.
  const std::string second = service->mount("/dev/sdb", sdb);
  EXPECT_EQ(second, std::string(media) + "/DISK-2");
  EXPECT_TRUE(service->unmount("/dev/sdb", sdb, second));
}

}  // namespace
}  // namespace pavek
