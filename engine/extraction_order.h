#pragma once

#include <cstddef>
#include <vector>

#include "engine/set_format.h"

namespace pavek {

// The order in which chosen catalogue entries (by index) are extracted: by their place in the
// set, volume then offset, so that a restore asks for each disk once and in turn. Entries at the
// same place (empty files) keep the catalogue order, so of two entries with one name the one
// written last still ends on disk. Repeated indices are taken once.
std::vector<std::size_t> extractionOrder(const std::vector<CatalogueEntry>& catalogue,
                                         std::vector<std::size_t> indices);

}  // namespace pavek
