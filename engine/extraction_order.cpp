/*
 * Sorts chosen catalogue indices by where their data lies in the set.
 */
#include "engine/extraction_order.h"

#include <algorithm>
#include <tuple>

namespace pavek {

std::vector<std::size_t> extractionOrder(const std::vector<CatalogueEntry>& catalogue,
                                         std::vector<std::size_t> indices) {
  // Must come before the sort, whose comparison indexes the catalogue.
  std::erase_if(indices, [&](std::size_t i) { return i >= catalogue.size(); });
  std::sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    const Locator& la = catalogue[a].locator;
    const Locator& lb = catalogue[b].locator;
    // The index as last key puts repeats side by side, where unique finds them.
    return std::tie(la.volume, la.offset, a) < std::tie(lb.volume, lb.offset, b);
  });
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

}  // namespace pavek
