#include <cstdio>
#include <string>

#include "drive_table.h"
#include "pavek_app.h"

int main(int argc, char** argv) {
  pavek::pavekApp app(argc, argv);
  std::string error;
  pavek::DriveTable::setCurrent(pavek::DriveTable::fromEnvironment(&error));
  if (!error.empty()) std::fprintf(stderr, "PAVEK_DRIVES: %s\n", error.c_str());
  return app.Run();
}
