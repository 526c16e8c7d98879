#pragma once

#include <string_view>

namespace pavek {

// Removes, from the host directory, the files a run of this program that was killed left
// beside its targets: ".pavek-PID-N" and ".pavek-PID-uN" (PID and N in hexadecimal) whose
// process is gone. A file of a process still alive, or of any other name, stays. Each
// directory is looked at once per run.
void sweepLeftovers(std::string_view hostDirectory);

}  // namespace pavek
