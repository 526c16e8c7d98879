#include "engine/catalogue_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_directory.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An entry record of origin 'P' built by hand: name, zero, empty extra string, a locator whose
// offset is i, and a zero status.
Bytes record(const std::string& name, std::uint32_t i) {
  Bytes out(name.begin(), name.end());
  out.push_back(0);
  out.push_back(0);
  const Bytes locator{0x01,
                      0x00,
                      static_cast<std::uint8_t>(i),
                      static_cast<std::uint8_t>(i >> 8),
                      static_cast<std::uint8_t>(i >> 16),
                      0x00,
                      0x00,
                      0x00,
                      0x00,
                      0x00,
                      0x00};
  out.insert(out.end(), locator.begin(), locator.end());
  out.resize(out.size() + 30, 0);
  return out;
}

// Records of every length from the shortest to the longest name, so that records lie across
// each refill of the reading window; then bytes that are no record.
TEST(CatalogueFile, ReadsRecordsAcrossItsWindowAndCountsWhatIsLeft) {
  test::TestDirectory dir;
  Bytes bytes;
  std::vector<std::string> names;
  for (std::uint32_t i = 0; bytes.size() < 300 * 1024; ++i) {
    names.push_back(std::string(1 + i % 79, static_cast<char>('a' + i % 26)));
    const Bytes one = record(names.back(), i);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  const Bytes tail{'x', 'y', 'z'};  // a name without its zero
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  const std::string path = dir.writeFile("catalogue", bytes);

  CatalogueFile catalogue;
  ASSERT_TRUE(catalogue.open(path));
  EXPECT_EQ(catalogue.length(), bytes.size());
  CatalogueEntry entry;
  std::size_t read = 0;
  while (catalogue.next('P', entry)) {
    ASSERT_LT(read, names.size());
    EXPECT_EQ(entry.name, names[read]);
    EXPECT_EQ(entry.locator.offset, read) << "entry " << read;
    ++read;
  }
  EXPECT_EQ(read, names.size());
  EXPECT_EQ(catalogue.leftover(), tail.size());
}

TEST(CatalogueFile, AMissingFileDoesNotOpen) {
  test::TestDirectory dir;
  CatalogueFile catalogue;
  EXPECT_FALSE(catalogue.open(dir.join("none")));
  CatalogueEntry entry;
  EXPECT_FALSE(catalogue.next('P', entry));
  EXPECT_EQ(catalogue.leftover(), 0u);
}

}  // namespace
}  // namespace pavek
