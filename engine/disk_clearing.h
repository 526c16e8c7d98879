#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui_services.h"

namespace pavek {

// Names of root entries that clearing must leave alone (the volumes already written of the
// set being made, when it spans several volume files on one medium).
using KeepEntry = std::function<bool(std::string_view rootPath)>;

// Empties the root of a drive: every file is made writable and deleted, every directory whose
// attribute is exactly the directory attribute is emptied recursively and removed. Symbolic
// links are removed themselves, never followed. Only a failed change of the read-only
// attribute is reported ("Erreur de formatage" / "ERREUR").
void ClearDisk(UiServices& ui, char driveLetter, const KeepEntry& keep = {});

// Empties the directory path (without a trailing backslash), recursively. path is extended
// during the work and has its former text again on return.
void ClearDirectory(UiServices& ui, std::string& path);

}  // namespace pavek
