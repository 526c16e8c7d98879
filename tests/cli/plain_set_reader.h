#pragma once

// A reader of the plain set format and nothing more, written from the format's layout alone, to
// check that sets stay readable by readers that know nothing of this program's extra strings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pavek::test {

using Bytes = std::vector<std::uint8_t>;

// The little-endian number of n bytes at b[at].
std::uint32_t le(const Bytes& b, std::size_t at, int n);

struct PlainEntry {
  std::string name;
  std::string extra;
  Bytes data;
  std::string text() const { return std::string(data.begin(), data.end()); }
};

// The entries of an unprotected set stored raw over any number of volumes: each volume is its
// 2-byte identifier and its part of the stream, so a locator (volume, offset) is a place in the
// volumes' streams laid end to end; the last volume ends with the end record (length u16, count
// u32, "PEnd"), whose code check and extra string are zero-terminated before the catalogue's
// locator; each entry record is its name and extra string, zero-terminated (79 bytes at most
// each), a locator (volume u16, offset u32, length u32, method u8) and a 30-byte status record.
std::vector<PlainEntry> readPlainSet(const std::vector<Bytes>& volumes);

}  // namespace pavek::test
