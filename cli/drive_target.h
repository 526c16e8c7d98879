#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_table.h"

namespace pavek::cli {

// A removable drive named on the command line where a folder or a volume is expected:
// "removable:N" (the Nth removable drive) or "device:/dev/sdX".
bool namesDrive(std::string_view text);
// That drive as drive letter; nullopt and the reason in *error when the text is malformed.
std::optional<Drive> driveNamed(char letter, std::string_view text, std::string* error);
// What to tell when the drive gives no medium: its cause, or to insert a disk.
std::string noMediumText(char letter, std::string_view text, bool writing);
// The volume file of the highest number in root ("pak.003"), empty when there is none.
std::string lastVolumeIn(const std::string& root);

}  // namespace pavek::cli
