#pragma once

#include <string>

#include "engine/set_journal.h"

namespace pavek {

// The drive folders (DIR/.pavek-disk-XXXXXX) a killed backup with simulated disks worked in,
// once its set is recovered into folder: recover moved out each volume it needed, so what is
// left there is a volume the run had just created and not yet recorded, which holds no entry.
// That volume and the emptied folder go. A folder that a running backup holds locked, and any
// file that is not such a volume of this set, stay.
void clearKilledDrives(const UnfinishedSet& set, const std::string& folder);

}  // namespace pavek
