#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <cstdio>

#include "modal_driver.h"

#include "platform/drive_table.h"
#include "shell/pavek_app.h"
#include "test_directory.h"

namespace {

// Between two tests of one process: a wait for a window that never came is stopped, so it
// cannot answer a window of the next test.
class BetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (const int left = pavek::test::cancelPendingModals(); left != 0) {
      std::fprintf(stderr, "%s.%s left %d wait(s) for a modal window\n", test.test_suite_name(),
                   test.name(), left);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Test discovery runs this binary without the test environment, so the platform is set here.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new BetweenTests);
  pavek::pavekApp app(argc, argv);
  // Settings the window keeps (its exclusions) go to this run's own folder, never the user's.
  // Qt's own (the file dialog's history) too: no test starts from what another left there.
  for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat}) {
    QSettings::setPath(format, QSettings::UserScope,
                       QString::fromStdString(pavek::test::ownStateHome() + "/settings"));
  }
  // No drives unless a test names its own: the defaults would make a disk folder in the
  // user's data directory.
  pavek::DriveTable::setCurrent(pavek::DriveTable(std::vector<pavek::Drive>{}));
  return RUN_ALL_TESTS();
}
