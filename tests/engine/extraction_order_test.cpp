#include "engine/extraction_order.h"

#include <gtest/gtest.h>

namespace pavek {
namespace {

CatalogueEntry at(std::uint16_t volume, std::uint32_t offset) {
  CatalogueEntry e;
  e.locator.volume = volume;
  e.locator.offset = offset;
  return e;
}

// Entries are taken by their place in the set, whatever order the catalogue or the caller
// gives them in; entries at one place keep the catalogue's order.
TEST(ExtractionOrder, ByVolumeThenOffsetThenCatalogueOrder) {
  // A catalogue not in the order of its data, as another writer of the format may leave it.
  const std::vector<CatalogueEntry> catalogue = {at(3, 2),  at(1, 900), at(2, 2),   at(1, 2),
                                                 at(5, 40), at(2, 2),   at(4, 100), at(1, 900)};
  struct Case {
    std::vector<std::size_t> chosen;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 1, 7, 2, 5, 0, 6, 4}},
      {{4, 0, 3}, {3, 0, 4}},
      {{5, 2}, {2, 5}},         // same place: catalogue order
      {{6, 6, 1, 99}, {1, 6}},  // repeated once, unknown index dropped
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extractionOrder(catalogue, c.chosen), c.expected);
  }
}

}  // namespace
}  // namespace pavek
