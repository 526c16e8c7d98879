#include "coding_loops.h"

#include <bit>
#include <cstring>

#include "code_table.h"
#include "decode_table.h"
#include "huffman_tree.h"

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

PAVEK_INLINE void storeBigEndian64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

PAVEK_INLINE void storeLittleEndian32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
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
  const std::uint32_t* const entries = table.entries();
  const unsigned lookup = table.bits();
  const unsigned shift = 64 - lookup;
  const std::uint8_t* const block = state.block;
  const std::size_t length = state.length;
  std::size_t position = state.position;
  std::uint64_t buf = state.buf;
  std::int64_t avail = state.avail;
  stop = DecodeStop::Full;
  while (n < capacity) {
    if (avail < 32) {
      if (length - position < 8) {
        stop = DecodeStop::NearBlockEnd;
        break;
      }
      buf |= loadBigEndian64(block + position) >> avail;
      position += static_cast<std::size_t>(63 - avail) >> 3;
      avail |= 56;
    }
    const std::uint32_t e = entries[buf >> shift];
    const unsigned taken = e & DecodeTable::kTakenMask;
    buf <<= taken;
    avail -= taken;
    const unsigned count = (e >> DecodeTable::kCountShift) & 3;
    if (count != 0) {
      storeLittleEndian32(out + n, e >> 8);
      n += count;
      continue;
    }
    unsigned symbol = (e >> 8) & 0xffff;
    while (symbol > HuffmanTree::kEndOfStream) {
      symbol = static_cast<unsigned>(
          table.child(static_cast<int>(symbol), static_cast<unsigned>(buf >> 63)));
      buf <<= 1;
      --avail;
    }
    if (avail < 0) {
      stop = DecodeStop::PastEnd;
      break;
    }
    if (symbol == HuffmanTree::kEndOfStream) {
      stop = DecodeStop::EndOfStream;
      break;
    }
    out[n++] = static_cast<std::uint8_t>(symbol);
  }
  state.position = position;
  state.buf = buf;
  state.avail = avail;
  return n;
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

}  // namespace pavek
