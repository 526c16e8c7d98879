#pragma once

namespace pavek {

// Registers the program's resources (icon 1001, bitmap 1122, the frame's strings), which
// live in a static library and are not registered on their own.
void initResources();

}  // namespace pavek
