/*
 * Reads a set of volumes back into its entries, independently of the command. The volumes are
 * joined into one stream, the end record of the last one leads to the catalogue, and each
 * catalogue record leads to its data. Broken values are reported as test failures, while reads
 * through at() beyond the end throw. There must be at least one volume, each of two bytes or more.
 */
#include "plain_set_reader.h"

#include <gtest/gtest.h>

namespace pavek::test {

// Goes from the highest byte down: 34 12 gives 0x12, then 0x1234. n is at most 4.
std::uint32_t le(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return v;
}

std::vector<PlainEntry> readPlainSet(const std::vector<Bytes>& volumes) {
  Bytes stream;
  std::vector<std::size_t> start;
  for (const Bytes& v : volumes) {
    start.push_back(stream.size());
    stream.insert(stream.end(), v.begin() + 2, v.end());
  }
  auto place = [&](const Bytes& record, std::size_t at) {
    const std::size_t volume = le(record, at, 2);
    const std::size_t offset = le(record, at + 2, 4);
    const std::size_t length = le(record, at + 6, 4);
    EXPECT_EQ(record.at(at + 10), 0) << "stored raw";
    EXPECT_GE(volume, 1u);
    EXPECT_LE(volume, volumes.size());
    // Offsets count the two leading bytes that the stream leaves out. With a first volume of 1000
    // bytes, volume 2 starts at 998 and its offset 12 is at 1008. Data may run on into the next
    // volumes.
    const std::size_t from = start.at(volume - 1) + offset - 2;
    return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from),
                 stream.begin() + static_cast<std::ptrdiff_t>(from + length));
  };
  const Bytes& last = volumes.back();
  EXPECT_EQ(std::string(last.end() - 4, last.end()), "PEnd");
  const std::size_t length = le(last, last.size() - 10, 2);
  const std::uint32_t count = le(last, last.size() - 8, 4);
  // The length covers the whole end record, PEnd included, so it is counted back from the end of
  // the volume.
  std::size_t at = last.size() - length;
  auto zeroString = [](const Bytes& b, std::size_t& from) {
    std::string text;
    while (b.at(from) != 0) text += static_cast<char>(b[from++]);
    ++from;
    return text;
  };
  zeroString(last, at);  // code check
  zeroString(last, at);  // extra string
  const Bytes catalogue = place(last, at);
  std::vector<PlainEntry> entries;
  std::size_t c = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    PlainEntry e;
    e.name = zeroString(catalogue, c);
    e.extra = zeroString(catalogue, c);
    EXPECT_LE(e.name.size(), 79u);
    EXPECT_LE(e.extra.size(), 79u);
    e.data = place(catalogue, c);
    // Steps over the 11 bytes place() read and 30 more that are not looked at here.
    c += 11 + 30;
    entries.push_back(std::move(e));
  }
  // The records must fill the catalogue exactly, which ties its length to the entry count.
  EXPECT_EQ(c, catalogue.size());
  return entries;
}

}  // namespace pavek::test
