#include "codec/huffman_codec.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "codec/bit_file.h"
#include "codec/caller_poll.h"
#include "codec/code_table.h"
#include "codec/coding_loops.h"
#include "codec/count_table.h"
#include "codec/decode_table.h"
#include "codec/huffman_tree.h"
#include "codec/ratio_report.h"
#include "codec/source_reader.h"
#include "codec/target_writer.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

// Four partial histograms, so that runs of one byte value do not wait on one counter. (Bytes
// taken from 64-bit loads were slower here on near-random data.)
void countBytes(std::span<const std::uint8_t> block, ByteCounts& counts) {
  std::uint32_t partial[4][256] = {};
  const std::uint8_t* p = block.data();
  const std::uint8_t* const end = p + block.size();
  for (; end - p >= 4; p += 4) {
    ++partial[0][p[0]];
    ++partial[1][p[1]];
    ++partial[2][p[2]];
    ++partial[3][p[3]];
  }
  for (; p != end; ++p) ++partial[0][*p];
  for (std::size_t i = 0; i < 256; ++i) {
    counts[i] += std::uint64_t{partial[0][i]} + partial[1][i] + partial[2][i] + partial[3][i];
  }
}

// Below this the pair table of the codes costs more to fill than it saves.
constexpr std::uint64_t kPairTableFrom = 1 << 20;

// A table that cannot be had is a codec failure like any other, not a bad_alloc.
template <typename T, typename... Args>
std::unique_ptr<T> allocate(const char* failure, Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
  }
  FatalCodecError(failure);
}

// A table of about a quarter as many entries as the stream has bytes, up to the largest:
// filling 8192 entries for a stream of a few hundred bytes would cost more than decoding it.
unsigned lookupBitsFor(std::uint64_t streamSize) {
  const int bits = static_cast<int>(std::bit_width(streamSize)) - 3;
  return static_cast<unsigned>(std::clamp(bits, 6, static_cast<int>(DecodeTable::kMaxLookupBits)));
}

// Thrown from between the two passes when the stream would reach its limit.
struct StreamTooLong {};

// The stream's length in bytes: what target already holds (the count table), every code,
// the end code and the last partial byte.
std::uint64_t streamLength(const BitFile& target, const ByteCounts& counts,
                           const CodeTable& codes) {
  std::uint64_t bits = codes.code(HuffmanTree::kEndOfStream).length;
  for (std::size_t b = 0; b < 256; ++b) bits += counts[b] * codes.lengths()[b];
  return target.bytesPut() + (bits + 7) / 8;
}

// Both passes over the source into target, which is closed at the end. With a limit, a
// stream that would take limit bytes or more is not coded (StreamTooLong); memory, when
// given, is then sized to the stream.
void compressInto(SourceReader& source, std::unique_ptr<BitFile> target, const CodecHooks& hooks,
                  std::optional<std::uint64_t> limit = std::nullopt,
                  std::vector<std::uint8_t>* memory = nullptr) {
  auto counts = allocate<ByteCounts>("Error allocating counts array\n");
  std::uint64_t sourceSize = 0;
  for (auto block = source.next(); !block.empty(); block = source.next()) {
    countBytes(block, *counts);
    sourceSize += block.size();
  }
  source.rewind();

  const ScaledCounts scaled = ScaleCounts(*counts);
  WriteCountTable(*target, scaled);
  auto tree = allocate<HuffmanTree>("Error allocating nodes array\n", scaled);
  PollCaller(hooks);
  auto codes = allocate<CodeTable>("Error allocating codes array\n", *tree);
  if (limit) {
    const std::uint64_t length = streamLength(*target, *counts, *codes);
    if (length >= *limit) throw StreamTooLong{};
    if (memory != nullptr) {
      try {
        memory->reserve(static_cast<std::size_t>(length));
      } catch (const std::bad_alloc&) {
        FatalCodecError("Error allocating bit file buffer\n");
      }
    }
  }
  counts.reset();
  if (sourceSize >= kPairTableFrom) codes->addPairTable();
  tree.reset();

  for (auto block = source.next(); !block.empty(); block = source.next()) {
    if (hooks.bytes) hooks.bytes(block);
    target->putCodes(block, *codes);
  }
  const CodeTable::Code end = codes->code(HuffmanTree::kEndOfStream);
  target->putBits(end.bits, end.length);
  codes.reset();
  CloseBitFileForWriting(std::move(target));
}

// Decodes source into target; streamSize sizes the lookup table.
void expandFrom(std::unique_ptr<BitFile> source, std::uint64_t streamSize, TargetWriter& target,
                const CodecHooks& hooks) {
  const ScaledCounts scaled = ReadCountTable(*source);
  auto tree = allocate<HuffmanTree>("Error allocating nodes array\n", scaled);
  auto table =
      allocate<DecodeTable>("Error allocating nodes array\n", *tree, lookupBitsFor(streamSize));
  tree.reset();
  PollCaller(hooks);

  bool ended = false;
  while (!ended) {
    std::uint8_t* const room = target.room();
    const std::size_t made = source->getSymbols(*table, room, target.roomSize(), ended);
    if (hooks.bytes && made > 0) hooks.bytes({room, made});
    target.commit(made);
  }
  table.reset();

  CloseBitFileForReading(std::move(source));
  target.close();
}

void compress(std::string_view sourcePath, std::string_view targetPath, const CodecHooks& hooks) {
  SourceReader source(sourcePath, hooks);
  compressInto(source, OpenBitFileForWriting(targetPath, hooks), hooks);
  source.close();
  if (hooks.report != nullptr) {
    ReportToCaller(hooks,
                   RatioReport(fileSize(sourcePath).value_or(0), fileSize(targetPath).value_or(0)));
  }
}

void compressToStream(std::string_view sourcePath, FileHandle& target, const CodecHooks& hooks) {
  SourceReader source(sourcePath, hooks);
  const std::uint64_t start = target.position().value_or(0);
  compressInto(source, allocate<BitFile>("Error allocating bit file buffer\n", target, hooks),
               hooks);
  source.close();
  if (hooks.report != nullptr) {
    const std::uint64_t end = target.position().value_or(start);
    ReportToCaller(hooks, RatioReport(fileSize(sourcePath).value_or(0), end - start));
  }
}

void compressToMemory(std::string_view sourcePath, std::vector<std::uint8_t>& stream,
                      const CodecHooks& hooks) {
  stream.clear();
  SourceReader source(sourcePath, hooks);
  compressInto(source, allocate<BitFile>("Error allocating bit file buffer\n", stream, hooks),
               hooks);
  source.close();
  if (hooks.report != nullptr) {
    ReportToCaller(hooks, RatioReport(fileSize(sourcePath).value_or(0), stream.size()));
  }
}

void compressToMemoryBelow(std::string_view sourcePath, std::uint64_t limit,
                           std::vector<std::uint8_t>& stream, const CodecHooks& hooks) {
  stream.clear();
  stream.shrink_to_fit();
  SourceReader source(sourcePath, hooks);
  compressInto(source, allocate<BitFile>("Error allocating bit file buffer\n", stream, hooks),
               hooks, limit, &stream);
  source.close();
}

// The whole source at hand: the stream's length is known before a bit is coded, so the codes
// go straight into the stream's own memory.
void compressMemoryBelow(std::span<const std::uint8_t> source, std::uint64_t limit,
                         std::vector<std::uint8_t>& stream) {
  auto counts = allocate<ByteCounts>("Error allocating counts array\n");
  countBytes(source, *counts);
  const ScaledCounts scaled = ScaleCounts(*counts);
  {
    auto table = allocate<BitFile>("Error allocating bit file buffer\n", stream);
    WriteCountTable(*table, scaled);
    CloseBitFileForWriting(std::move(table));
  }
  const std::size_t head = stream.size();
  auto tree = allocate<HuffmanTree>("Error allocating nodes array\n", scaled);
  auto codes = allocate<CodeTable>("Error allocating codes array\n", *tree);
  tree.reset();
  const CodeTable::Code end = codes->code(HuffmanTree::kEndOfStream);
  std::uint64_t bits = end.length;
  for (std::size_t b = 0; b < 256; ++b) bits += (*counts)[b] * codes->lengths()[b];
  const std::uint64_t length = head + (bits + 7) / 8;
  if (length >= limit) throw StreamTooLong{};
  if (source.size() >= kPairTableFrom) codes->addPairTable();
  // Each store of the loop writes 8 bytes where the stream has reached, which is never past
  // its length: 8 bytes of room beyond it are enough.
  try {
    stream.reserve(static_cast<std::size_t>(length) + 8);
    stream.resize(static_cast<std::size_t>(length) + 8);
  } catch (const std::bad_alloc&) {
    FatalCodecError("Error allocating bit file buffer\n");
  }
  CodeState state;
  std::uint8_t* out =
      CodeBytes(source.data(), source.data() + source.size(), *codes, stream.data() + head, state);
  state.acc |= ((std::uint64_t{end.bits} << 32) << (32 - end.length)) >> state.pending;
  state.pending += end.length;
  for (; state.pending >= 8; state.pending -= 8, state.acc <<= 8) {
    *out++ = static_cast<std::uint8_t>(state.acc >> 56);
  }
  if (state.pending > 0) *out++ = static_cast<std::uint8_t>(state.acc >> 56);
  if ((state.seen & CodeTable::kAbsent) != 0 || out != stream.data() + length) {
    FatalCodecError("Input file changed while being compressed\n");
  }
  stream.resize(static_cast<std::size_t>(length));
}

// Answers Stopped for a stop seen by the pump; every other failure is a CodecError.
template <typename Work>
CodecResult run(Work&& work) {
  try {
    work();
  } catch (const CodecStopped&) {
    return CodecResult::Stopped;
  } catch (const StreamTooLong&) {
    return CodecResult::Larger;
  }
  return CodecResult::Done;
}

}  // namespace

CodecResult CompressFile(std::string_view sourcePath, std::string_view targetPath,
                         const CodecHooks& hooks) {
  return run([&] { compress(sourcePath, targetPath, hooks); });
}

CodecResult ExpandFile(std::string_view sourcePath, std::string_view targetPath,
                       const CodecHooks& hooks) {
  return run([&] {
    std::unique_ptr<BitFile> source = OpenBitFileForReading(sourcePath, hooks);
    TargetWriter target(targetPath, hooks);
    expandFrom(std::move(source), fileSize(sourcePath).value_or(0), target, hooks);
  });
}

CodecResult CompressFileToStream(std::string_view sourcePath, FileHandle& target,
                                 const CodecHooks& hooks) {
  return run([&] { compressToStream(sourcePath, target, hooks); });
}

CodecResult CompressFileToMemory(std::string_view sourcePath, std::vector<std::uint8_t>& stream,
                                 const CodecHooks& hooks) {
  return run([&] { compressToMemory(sourcePath, stream, hooks); });
}

CodecResult CompressFileToMemoryBelow(std::string_view sourcePath, std::uint64_t limit,
                                      std::vector<std::uint8_t>& stream, const CodecHooks& hooks) {
  const CodecResult result = run([&] { compressToMemoryBelow(sourcePath, limit, stream, hooks); });
  if (result != CodecResult::Done) stream.clear();
  return result;
}

CodecResult CompressMemoryToMemoryBelow(std::span<const std::uint8_t> source, std::uint64_t limit,
                                        std::vector<std::uint8_t>& stream) {
  stream.clear();
  const CodecResult result = run([&] { compressMemoryBelow(source, limit, stream); });
  if (result != CodecResult::Done) stream.clear();
  return result;
}

CodecResult ExpandMemoryToFile(std::span<const std::uint8_t> stream, std::string_view targetPath,
                               const CodecHooks& hooks) {
  return run([&] {
    auto source = allocate<BitFile>("Error allocating bit file buffer\n", stream, hooks);
    TargetWriter target(targetPath, hooks);
    expandFrom(std::move(source), stream.size(), target, hooks);
  });
}

CodecResult ExpandMemoryToStream(std::span<const std::uint8_t> stream, FileHandle& target,
                                 const CodecHooks& hooks) {
  return run([&] {
    auto source = allocate<BitFile>("Error allocating bit file buffer\n", stream, hooks);
    TargetWriter writer(target, hooks);
    expandFrom(std::move(source), stream.size(), writer, hooks);
  });
}

CodecResult ExpandFileToStream(std::string_view sourcePath, FileHandle& target,
                               const CodecHooks& hooks) {
  return run([&] {
    std::unique_ptr<BitFile> source = OpenBitFileForReading(sourcePath, hooks);
    TargetWriter writer(target, hooks);
    expandFrom(std::move(source), fileSize(sourcePath).value_or(0), writer, hooks);
  });
}

CodecResult ExpandSourceToStream(const ByteSource& source, std::uint64_t streamSize,
                                 FileHandle& target, const CodecHooks& hooks) {
  return run([&] {
    auto bits = allocate<BitFile>("Error allocating bit file buffer\n", source, hooks);
    TargetWriter writer(target, hooks);
    expandFrom(std::move(bits), streamSize, writer, hooks);
  });
}

CodecResult ExpandMemoryToNothing(std::span<const std::uint8_t> stream, std::uint64_t& length,
                                  const CodecHooks& hooks) {
  length = 0;
  return run([&] {
    auto source = allocate<BitFile>("Error allocating bit file buffer\n", stream, hooks);
    TargetWriter nowhere(hooks);
    expandFrom(std::move(source), stream.size(), nowhere, hooks);
    length = nowhere.written();
  });
}

CodecResult ExpandSourceToNothing(const ByteSource& source, std::uint64_t streamSize,
                                  std::uint64_t& length, const CodecHooks& hooks) {
  length = 0;
  return run([&] {
    auto bits = allocate<BitFile>("Error allocating bit file buffer\n", source, hooks);
    TargetWriter nowhere(hooks);
    expandFrom(std::move(bits), streamSize, nowhere, hooks);
    length = nowhere.written();
  });
}

}  // namespace pavek
