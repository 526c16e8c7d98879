#pragma once

#include <array>
#include <cstdint>

namespace pavek {

class BitFile;

// The scaled counts at the head of a compressed stream: runs of "first, last, counts" that
// take in gaps of one or two zero counts, then a 0 byte where the next run would start.
using ByteCounts = std::array<std::uint64_t, 256>;
using ScaledCounts = std::array<std::uint8_t, 256>;

// Scales counts to 0..254 by max / 255 + 1, keeping every present byte at 1 at least. An empty
// input is taken as one byte of value 0.
ScaledCounts ScaleCounts(const ByteCounts& counts);

// Writes the table as whole bytes before the first code bit.
void WriteCountTable(BitFile& target, const ScaledCounts& scaled);

// Reads a table; a byte that cannot be read is "Error reading byte counts\n".
ScaledCounts ReadCountTable(BitFile& source);

}  // namespace pavek
