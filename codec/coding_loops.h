#pragma once

#include <cstddef>
#include <cstdint>

namespace pavek {

class CodeTable;
class DecodeTable;

// The inner loops of coding and decoding, apart from BitFile so that they can be built for
// the processor at hand (variable shifts without flags, where there are any).

// Both builds of the loops come from one source; tests run the generic one this way too.
void UseGenericCodingLoops(bool generic);

// Writing: the top `pending` bits of acc are the next bits of the file; seen collects the
// code words, so that a byte without a code shows.
struct CodeState {
  std::uint64_t acc = 0;
  unsigned pending = 0;
  std::uint64_t seen = 0;
};

// Codes the bytes from in to stop into out, which has room for 4 bytes per byte and 8 more;
// answers the new end of out. Fewer than 8 bits stay pending.
std::uint8_t* CodeBytes(const std::uint8_t* in, const std::uint8_t* stop, const CodeTable& codes,
                        std::uint8_t* out, CodeState& state);

// Reading: the top `avail` bits of buf are the next bits of the file, then block[position].
struct DecodeState {
  const std::uint8_t* block = nullptr;
  std::size_t position = 0;
  std::size_t length = 0;
  std::uint64_t buf = 0;
  std::int64_t avail = 0;
  std::uint64_t joined = 0;  // bytes a second chain gave (DecodeBytesPaired), counted up
};

enum class DecodeStop {
  Full,         // n reached capacity
  Careful,      // near the block's end or the room's end: the careful path takes one symbol
  EndOfStream,  // the end-of-stream code was taken
};

// Lookups between two refills of the bit buffer.
inline constexpr std::size_t kLookupsPerRefill = 3;

// Decodes into out from n on while the block has 8 bytes at hand and out has room for the
// bytes of a whole refill; answers the new n. Every store writes 8 bytes, so out needs 8 bytes
// of room past capacity.
std::size_t DecodeBytes(const DecodeTable& table, DecodeState& state, std::uint8_t* out,
                        std::size_t n, std::size_t capacity, DecodeStop& stop);

// The same with a second chain of lookups decoding from a later point of the block into
// scratch, its lookups interleaved with the first chain's so that their loads overlap. The
// second begins at a byte that need not begin a code, and its lookups fall onto the codes' own
// boundaries within a few; once the first chain begins a lookup where one of the second's first
// kPairStarts lookups began, the second's bytes from there on are the stream's own and follow.
// Where no such start is met (or the room is small), the second's work is dropped. The bytes,
// the bit reached and the stop are those DecodeBytes gives; scratch holds kPairScratchSize
// bytes and 8 more.
inline constexpr std::size_t kPairFrom = 8 * 1024;    // the least room worth two chains
inline constexpr std::size_t kPairMargin = 2 * 1024;  // room kept for the bytes where they join
inline constexpr std::size_t kPairStarts = 256;
inline constexpr std::size_t kPairScratchSize = 64 * 1024;
std::size_t DecodeBytesPaired(const DecodeTable& table, DecodeState& state, std::uint8_t* out,
                              std::size_t n, std::size_t capacity, std::uint8_t* scratch,
                              DecodeStop& stop);

}  // namespace pavek
