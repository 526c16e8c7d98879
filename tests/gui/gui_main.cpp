#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>

#include "platform/drive_table.h"
#include "shell/pavek_app.h"
#include "test_directory.h"

int main(int argc, char** argv) {
  // Test discovery runs this binary without the test environment, so the platform is set here.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  pavek::pavekApp app(argc, argv);
  // Settings the window keeps (its exclusions) go to this run's own folder, never the user's.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(pavek::test::ownStateHome() + "/settings"));
  // No drives unless a test names its own: the defaults would make a disk folder in the
  // user's data directory.
  pavek::DriveTable::setCurrent(pavek::DriveTable(std::vector<pavek::Drive>{}));
  return RUN_ALL_TESTS();
}
