#include <gtest/gtest.h>

#include <QByteArray>

#include "pavek_app.h"

int main(int argc, char** argv) {
  // Test discovery runs this binary without the test environment, so the platform is set here.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  pavek::pavekApp app(argc, argv);
  return RUN_ALL_TESTS();
}
