#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/attribute_table.h"

namespace pavek {

// The data of a file that a set stores as several entries or without its holes: the runs of
// data (SEEK_DATA/SEEK_HOLE), laid end to end as the stored bytes, cut into pieces that each
// fit the format's 32-bit lengths.
class DataRuns {
 public:
  // Bytes of stored data per piece (each piece is one catalogue entry).
  static constexpr std::uint64_t kPiece = std::uint64_t{1} << 30;

  // The runs of data of an open file of `size` bytes; nullopt when the file system cannot say
  // (then the whole file is one run).
  static std::optional<std::vector<AttributeRow::Run>> find(int fd, std::uint64_t size);
  // The stored bytes of runs.
  static std::uint64_t stored(const std::vector<AttributeRow::Run>& runs);

  // Reads stored bytes [from, from + n) of the file behind fd into to; answers the count read
  // (short at the file's end or on an error).
  static std::size_t read(int fd, const std::vector<AttributeRow::Run>& runs, std::uint64_t from,
                          std::uint8_t* to, std::size_t n);
  // Writes n stored bytes that begin at stored offset `from` to their places in the file behind
  // fd; false on a failed write.
  static bool write(int fd, const std::vector<AttributeRow::Run>& runs, std::uint64_t from,
                    const std::uint8_t* bytes, std::size_t n);
};

}  // namespace pavek
