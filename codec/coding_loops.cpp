#include "codec/coding_loops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/code_table.h"
#include "codec/decode_table.h"
#include "codec/huffman_tree.h"

namespace pavek {

namespace {

#if defined(__GNUC__)
#define PAVEK_INLINE inline __attribute__((always_inline))
#else
#define PAVEK_INLINE inline
#endif

PAVEK_INLINE std::uint64_t loadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

PAVEK_INLINE std::uint16_t loadLittleEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

PAVEK_INLINE void storeBigEndian64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

PAVEK_INLINE void storeLittleEndian64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

PAVEK_INLINE std::uint8_t* codeBytes(const std::uint8_t* in, const std::uint8_t* stop,
                                     const CodeTable& codes, std::uint8_t* out, CodeState& state) {
  const std::uint64_t* const aligned = codes.aligned();
  const std::uint8_t* const lengths = codes.lengths();
  std::uint64_t acc = state.acc;
  unsigned pending = state.pending;
  std::uint64_t seen = state.seen;
  auto put = [&](std::uint8_t byte) {
    const std::uint64_t code = aligned[byte];
    seen |= code;
    acc |= code >> pending;
    pending += lengths[byte];
  };
  auto flush = [&] {
    storeBigEndian64(out, acc);
    out += pending >> 3;
    acc <<= pending & ~7u;
    pending &= 7;
  };
  // Four codes of at most 14 bits and 7 pending bits fit in 64. They are joined in pairs
  // first, so that only one shift and one add per four bytes wait on the pending count.
  if (const std::uint64_t* const pairs = codes.pairs()) {
    for (; stop - in >= 4; in += 4) {
      const std::uint64_t p0 = pairs[loadLittleEndian16(in)];
      const std::uint64_t p1 = pairs[loadLittleEndian16(in + 2)];
      seen |= p0 | p1;
      const unsigned l0 = static_cast<unsigned>(p0 >> 8) & 0xff;
      const unsigned l1 = static_cast<unsigned>(p1 >> 8) & 0xff;
      acc |= ((p0 & ~std::uint64_t{0xffff}) | ((p1 & ~std::uint64_t{0xffff}) >> l0)) >> pending;
      pending += l0 + l1;
      flush();
    }
  }
  if (codes.maxLength() <= CodeTable::kMaxPairedLength) {
    for (; stop - in >= 4; in += 4) {
      const std::uint64_t c0 = aligned[in[0]], c1 = aligned[in[1]];
      const std::uint64_t c2 = aligned[in[2]], c3 = aligned[in[3]];
      const unsigned l0 = lengths[in[0]], l1 = lengths[in[1]];
      const unsigned l2 = lengths[in[2]], l3 = lengths[in[3]];
      seen |= (c0 | c1) | (c2 | c3);
      const std::uint64_t c01 = c0 | (c1 >> l0);
      const std::uint64_t c23 = c2 | (c3 >> l2);
      acc |= (c01 | (c23 >> (l0 + l1))) >> pending;
      pending += (l0 + l1) + (l2 + l3);
      flush();
    }
  }
  // Two codes (at most 24 bits each from counts below 255) and 7 pending bits fit in 64, so
  // whole bytes go out every two bytes; longer codes could only come from other counts.
  if (codes.maxLength() <= 28) {
    for (; stop - in >= 2; in += 2) {
      put(in[0]);
      put(in[1]);
      flush();
    }
  }
  for (; in != stop; ++in) {
    put(*in);
    flush();
  }
  state = {acc, pending, seen};
  return out;
}

PAVEK_INLINE std::size_t decodeBytes(const DecodeTable& table, DecodeState& state,
                                     std::uint8_t* out, std::size_t n, std::size_t capacity,
                                     DecodeStop& stop) {
  using Entry = DecodeTable::Entry;
  const Entry* const entries = table.entries();
  const unsigned shift = 64 - table.bits();
  const std::uint8_t* const block = state.block;
  const std::size_t length = state.length;
  std::size_t position = state.position;
  std::uint64_t buf = state.buf;
  std::int64_t avail = state.avail;
  stop = DecodeStop::Careful;
  constexpr std::size_t kRoom = kLookupsPerRefill * DecodeTable::kMaxBytes;
  // Each round refills the bit buffer while its first lookup reads bits already at hand, so
  // that the refill is off the chain of lookups: a lookup's index waits only on the shift by
  // the length of the one before. A refill leaves 56 bits or more, and a round's lookups
  // leave a whole lookup's bits for the next round's first.
  static_assert(DecodeTable::kMaxLookupBits * (kLookupsPerRefill + 1) <= 56);
  auto refill = [&] {
    buf |= loadBigEndian64(block + position) >> avail;
    position += static_cast<std::size_t>(63 - avail) >> 3;
    avail |= 56;
  };
  if (capacity - n >= kRoom && length - position >= 8) refill();
  while (capacity - n >= kRoom && length - position >= 8) {
    Entry e = entries[buf >> shift];
    refill();
#define PAVEK_TAKE                                             \
  if (DecodeTable::count(e) == 0) goto special;                \
  storeLittleEndian64(out + n, e >> DecodeTable::kBytesShift); \
  n += DecodeTable::count(e);                                  \
  buf <<= (e & 63);                                            \
  avail -= DecodeTable::taken(e);
    PAVEK_TAKE
    e = entries[buf >> shift];
    PAVEK_TAKE
    e = entries[buf >> shift];
    PAVEK_TAKE
#undef PAVEK_TAKE
    continue;

  special:
    // A code longer than the lookup, or the end of the stream: with a refill first, every
    // code fits in the bits at hand (trees of these counts are at most 24 deep).
    if (length - position < 8) break;
    refill();
    buf <<= DecodeTable::taken(e);
    avail -= DecodeTable::taken(e);
    unsigned symbol = DecodeTable::node(e);
    while (symbol > HuffmanTree::kEndOfStream) {
      symbol = table.child(symbol, static_cast<unsigned>(buf >> 63));
      buf <<= 1;
      --avail;
    }
    if (symbol == HuffmanTree::kEndOfStream) {
      stop = DecodeStop::EndOfStream;
      break;
    }
    out[n++] = static_cast<std::uint8_t>(symbol);
  }
  if (stop == DecodeStop::Careful && n >= capacity) stop = DecodeStop::Full;
  state.position = position;
  state.buf = buf;
  state.avail = avail;
  return n;
}

// The bit position in the block of the next bit a state takes.
PAVEK_INLINE std::size_t bitOf(const DecodeState& s) {
  return s.position * 8 - static_cast<std::size_t>(s.avail);
}

// A state reading from any bit of the block: the top bits of buf are the block's from there
// on, the bits below them the block's too, as a refill leaves them. bit / 8 + 8 <= length.
PAVEK_INLINE DecodeState stateAt(const std::uint8_t* block, std::size_t length, std::size_t bit) {
  const std::size_t byte = bit >> 3;
  const unsigned skip = static_cast<unsigned>(bit & 7);
  return {block,
          byte + 7,
          length,
          loadBigEndian64(block + byte) << skip,
          static_cast<std::int64_t>(56 - skip),
          0};
}

PAVEK_INLINE std::size_t decodeBytesPaired(const DecodeTable& table, DecodeState& state,
                                           std::uint8_t* out, std::size_t n, std::size_t capacity,
                                           std::uint8_t* scratch, DecodeStop& stop) {
  using Entry = DecodeTable::Entry;
  const Entry* const entries = table.entries();
  const unsigned shift = 64 - table.bits();
  const std::uint8_t* const block = state.block;
  const std::size_t length = state.length;
  constexpr std::size_t kRoom = kLookupsPerRefill * DecodeTable::kMaxBytes;

  // Where the second chain begins: ahead by 7/16 of the room's bytes at the mean code, within
  // the block. Less than half, so that the first chain reaches that point before the two have
  // filled the room wherever the codes there run longer than the mean; else the second's bytes
  // would not fit after the first's, and its work would be dropped.
  const std::size_t room = capacity > n ? capacity - n : 0;
  const std::size_t firstBit = bitOf(state);
  const std::size_t firstByte = firstBit / 8;
  const std::size_t input = length > firstByte + 24 ? length - firstByte - 24 : 0;
  const std::size_t ahead = std::min(
      input / 2, (room - std::min(room, kPairMargin)) * 7 / 16 * table.meanCodeSixteenths() / 128);
  if (room < kPairFrom || ahead < kPairFrom / 8) {
    return decodeBytes(table, state, out, n, capacity, stop);
  }
  const std::size_t budget = room - kPairMargin;  // both chains' bytes, until they join
  DecodeState second = stateAt(block, length, (firstByte + ahead) * 8);
  const std::size_t secondStart = bitOf(second);

  // The second chain's first lookups alone, each start kept: the first chain joins it at one.
  struct Start {
    std::size_t bit;
    std::size_t made;
  };
  std::array<Start, kPairStarts> starts;
  std::size_t startCount = 0;
  std::size_t made = 0;
  bool secondOn = true;
  {
    std::uint64_t buf = second.buf;
    std::int64_t avail = second.avail;
    std::size_t position = second.position;
    while (startCount < kPairStarts) {
      starts[startCount++] = {position * 8 - static_cast<std::size_t>(avail), made};
      if (length - position < 8) {
        secondOn = false;
        break;
      }
      buf |= loadBigEndian64(block + position) >> avail;
      position += static_cast<std::size_t>(63 - avail) >> 3;
      avail |= 56;
      const Entry e = entries[buf >> shift];
      if (DecodeTable::count(e) == 0) {
        secondOn = false;  // it stops at a long code or an end: its state is that lookup's start
        break;
      }
      storeLittleEndian64(scratch + made, e >> DecodeTable::kBytesShift);
      made += DecodeTable::count(e);
      buf <<= (e & 63);
      avail -= DecodeTable::taken(e);
    }
    second = {block, position, length, buf, avail, 0};
  }
  // Stopped early, its last start is where it stopped; else its end lies past every start kept.

  // Both chains, their lookups interleaved: neither waits on the other.
  std::size_t position = state.position;
  std::uint64_t buf = state.buf;
  std::int64_t avail = state.avail;
  std::size_t position2 = second.position;
  std::uint64_t buf2 = second.buf;
  std::int64_t avail2 = second.avail;
  const std::size_t start = n;
  Entry e, e2;
  if (secondOn) {
    if (length - position >= 8) {
      buf |= loadBigEndian64(block + position) >> avail;
      position += static_cast<std::size_t>(63 - avail) >> 3;
      avail |= 56;
    }
    while (position * 8 - static_cast<std::size_t>(avail) < secondStart && length - position >= 8 &&
           length - position2 >= 8 && (n - start) + made + 2 * kRoom <= budget &&
           made + kRoom <= kPairScratchSize) {
      e = entries[buf >> shift];
      buf |= loadBigEndian64(block + position) >> avail;
      position += static_cast<std::size_t>(63 - avail) >> 3;
      avail |= 56;
      e2 = entries[buf2 >> shift];
      buf2 |= loadBigEndian64(block + position2) >> avail2;
      position2 += static_cast<std::size_t>(63 - avail2) >> 3;
      avail2 |= 56;
#define PAVEK_TAKE_BOTH                                                 \
  if (DecodeTable::count(e) == 0 || DecodeTable::count(e2) == 0) break; \
  storeLittleEndian64(out + n, e >> DecodeTable::kBytesShift);          \
  n += DecodeTable::count(e);                                           \
  buf <<= (e & 63);                                                     \
  avail -= DecodeTable::taken(e);                                       \
  storeLittleEndian64(scratch + made, e2 >> DecodeTable::kBytesShift);  \
  made += DecodeTable::count(e2);                                       \
  buf2 <<= (e2 & 63);                                                   \
  avail2 -= DecodeTable::taken(e2);
      PAVEK_TAKE_BOTH
      e = entries[buf >> shift];
      e2 = entries[buf2 >> shift];
      PAVEK_TAKE_BOTH
      e = entries[buf >> shift];
      e2 = entries[buf2 >> shift];
      PAVEK_TAKE_BOTH
#undef PAVEK_TAKE_BOTH
    }
    second.position = position2;
    second.buf = buf2;
    second.avail = avail2;
  }
  state.position = position;
  state.buf = buf;
  state.avail = avail;

  // The first chain alone, a lookup at a time, until it starts a lookup where the second
  // chain started one: from there the second's bytes are the stream's.
  std::size_t next = 0;
  const std::size_t lastBit = starts[startCount - 1].bit;
  while (capacity - n >= DecodeTable::kMaxBytes && length - state.position >= 8) {
    const std::size_t bit = bitOf(state);
    if (bit > lastBit) break;
    while (starts[next].bit < bit) ++next;
    if (starts[next].bit == bit) {
      const std::size_t copied = made - starts[next].made;
      if (copied > capacity - n) break;
      std::memcpy(out + n, scratch + starts[next].made, copied);
      n += copied;
      second.joined = state.joined + copied;
      state = second;
      break;
    }
    state.buf |= loadBigEndian64(block + state.position) >> state.avail;
    state.position += static_cast<std::size_t>(63 - state.avail) >> 3;
    state.avail |= 56;
    const Entry one = entries[state.buf >> shift];
    state.buf <<= DecodeTable::taken(one);
    state.avail -= DecodeTable::taken(one);
    if (DecodeTable::count(one) != 0) {
      storeLittleEndian64(out + n, one >> DecodeTable::kBytesShift);
      n += DecodeTable::count(one);
      continue;
    }
    unsigned symbol = DecodeTable::node(one);
    while (symbol > HuffmanTree::kEndOfStream) {
      symbol = table.child(symbol, static_cast<unsigned>(state.buf >> 63));
      state.buf <<= 1;
      --state.avail;
    }
    if (symbol == HuffmanTree::kEndOfStream) {
      stop = DecodeStop::EndOfStream;
      return n;
    }
    out[n++] = static_cast<std::uint8_t>(symbol);
  }
  return decodeBytes(table, state, out, n, capacity, stop);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PAVEK_BMI2_LOOPS 1
// Shifts by a register count without touching the flags: the coding loops are chains of
// such shifts.
__attribute__((target("bmi2"))) std::uint8_t* codeBytesBmi2(const std::uint8_t* in,
                                                            const std::uint8_t* stop,
                                                            const CodeTable& codes,
                                                            std::uint8_t* out, CodeState& state) {
  return codeBytes(in, stop, codes, out, state);
}

__attribute__((target("bmi2"))) std::size_t decodeBytesBmi2(const DecodeTable& table,
                                                            DecodeState& state, std::uint8_t* out,
                                                            std::size_t n, std::size_t capacity,
                                                            DecodeStop& stop) {
  return decodeBytes(table, state, out, n, capacity, stop);
}

__attribute__((target("bmi2"))) std::size_t decodeBytesPairedBmi2(
    const DecodeTable& table, DecodeState& state, std::uint8_t* out, std::size_t n,
    std::size_t capacity, std::uint8_t* scratch, DecodeStop& stop) {
  return decodeBytesPaired(table, state, out, n, capacity, scratch, stop);
}

const bool kHasBmi2 = __builtin_cpu_supports("bmi2");
bool g_useBmi2 = kHasBmi2;
#endif

}  // namespace

void UseGenericCodingLoops(bool generic) {
#ifdef PAVEK_BMI2_LOOPS
  g_useBmi2 = kHasBmi2 && !generic;
#else
  (void)generic;
#endif
}

std::uint8_t* CodeBytes(const std::uint8_t* in, const std::uint8_t* stop, const CodeTable& codes,
                        std::uint8_t* out, CodeState& state) {
#ifdef PAVEK_BMI2_LOOPS
  if (g_useBmi2) return codeBytesBmi2(in, stop, codes, out, state);
#endif
  return codeBytes(in, stop, codes, out, state);
}

std::size_t DecodeBytes(const DecodeTable& table, DecodeState& state, std::uint8_t* out,
                        std::size_t n, std::size_t capacity, DecodeStop& stop) {
#ifdef PAVEK_BMI2_LOOPS
  if (g_useBmi2) return decodeBytesBmi2(table, state, out, n, capacity, stop);
#endif
  return decodeBytes(table, state, out, n, capacity, stop);
}

std::size_t DecodeBytesPaired(const DecodeTable& table, DecodeState& state, std::uint8_t* out,
                              std::size_t n, std::size_t capacity, std::uint8_t* scratch,
                              DecodeStop& stop) {
#ifdef PAVEK_BMI2_LOOPS
  if (g_useBmi2) return decodeBytesPairedBmi2(table, state, out, n, capacity, scratch, stop);
#endif
  return decodeBytesPaired(table, state, out, n, capacity, scratch, stop);
}

}  // namespace pavek
