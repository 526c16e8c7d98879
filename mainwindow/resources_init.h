#pragma once

namespace pavek {

// Registers the program's resources (window icon, logo, the frame's strings), which
// live in a static library and are not registered on their own.
void initResources();

}  // namespace pavek
