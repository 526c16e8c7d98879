#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

#include "pavek_version.h"
#include "platform/drive_table.h"
#include "platform/private_temporary_directory.h"
#include "shell/pavek_app.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so it works without a display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("pavek (%s) %s\n", pavek::kProductName, pavek::kVersion);
    return 0;
  }
  // Catalogue work files and scratch copies go into a folder of this run's own, removed
  // however the program ends (a kill or a crash too).
  pavek::PrivateTemporaryDirectory::setUp("pavek");
  pavek::pavekApp app(argc, argv);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(pavek::kDesktopId));
  std::string error;
  pavek::DriveTable::setCurrent(pavek::DriveTable::fromEnvironment(&error));
  if (!error.empty()) std::fprintf(stderr, "PAVEK_DRIVES: %s\n", error.c_str());
  app.rememberBetweenRuns();
  const int status = app.Run();
  // However the window closed, a disk the program mounted is unmounted before it ends.
  pavek::DriveTable::handBackAll();
  return status;
}
