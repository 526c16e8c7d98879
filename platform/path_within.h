#pragma once

#include <filesystem>

namespace pavek {

// Whether inner is outer or lies below it, component by component (no link is resolved: both
// paths are taken as they stand, so callers pass them in the same resolved form).
bool pathWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace pavek
