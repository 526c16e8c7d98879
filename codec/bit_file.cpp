/*
 * Moves a stream of bits between a 64-bit accumulator, a block buffer and a file, a byte vector, a
 * memory span or a byte source. Writers add codes below the accumulator's pending bits and spill
 * whole bytes into the block, which writeBlock empties; readers take blocks in through
 * refillBlock. Both sides keep position_ and blockStart_ current, and settleDots works out the
 * progress from them. Whole bytes must come first: once startCode has run, putByte and getByte
 * refuse. PollCaller runs as blocks move and may end the work there by throwing.
 */
#include "codec/bit_file.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "codec/caller_poll.h"
#include "codec/code_table.h"
#include "codec/codec_error.h"
#include "codec/coding_loops.h"
#include "codec/decode_table.h"
#include "codec/huffman_tree.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

constexpr std::size_t kSlack = 16;  // room for the 8-byte loads and stores at the block's end
constexpr std::uint64_t kDotEvery = 2048;

}  // namespace

BitFile::BitFile(FileHandle file, Direction direction, CodecHooks hooks)
    : own_(std::move(file)),
      direction_(direction),
      hooks_(std::move(hooks)),
      block_(new std::uint8_t[(direction == Direction::Reading ? kReadBlockSize : kBlockSize) +
                              kSlack]) {
  in_ = block_.get();
  // The block buffer is the only buffer: stdio would copy every byte once more.
  file_->setUnbuffered();
}

BitFile::BitFile(FileHandle& borrowed, CodecHooks hooks)
    : file_(&borrowed),
      direction_(Direction::Writing),
      hooks_(std::move(hooks)),
      block_(new std::uint8_t[kBlockSize + kSlack]) {
  in_ = block_.get();
  file_->setUnbuffered();
}

BitFile::BitFile(std::vector<std::uint8_t>& memory, CodecHooks hooks)
    : direction_(Direction::Writing),
      hooks_(std::move(hooks)),
      block_(new std::uint8_t[kBlockSize + kSlack]),
      memoryOut_(&memory),
      open_(true) {}

// No block is allocated: refillBlock later points in_ at the caller's memory.
BitFile::BitFile(std::span<const std::uint8_t> memory, CodecHooks hooks)
    : direction_(Direction::Reading), hooks_(std::move(hooks)), memoryIn_(memory), open_(true) {}

BitFile::BitFile(ByteSource source, CodecHooks hooks)
    : direction_(Direction::Reading),
      hooks_(std::move(hooks)),
      block_(new std::uint8_t[kBlockSize + kSlack]),
      source_(std::move(source)),
      open_(true) {
  in_ = block_.get();
}

BitFile::~BitFile() = default;

// Streams over a file leave open_ false and rely on the handle; memory and source streams have no
// file and rely on open_.
bool BitFile::isOpen() const {
  return file_->isOpen() || open_;
}

bool BitFile::writeBlock() {
  const std::size_t length = position_;
  bool ok = true;
  if (length != 0 && memoryOut_ != nullptr) {
    try {
      memoryOut_->insert(memoryOut_->end(), block_.get(), block_.get() + length);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  } else if (length != 0) {
    ok = file_->write(block_.get(), length) == length;
  }
  // The offsets move on even after a failed write, and before PollCaller, which may throw.
  blockStart_ += length;
  position_ = 0;
  PollCaller(hooks_);
  return ok;
}

void BitFile::flushBlock(const char* failure) {
  if (!writeBlock()) FatalCodecError(failure);
}

void BitFile::startCode() {
  if (codeStarted_) return;
  codeStarted_ = true;
  // Fixes where the code begins, after whatever whole bytes were put or got before it.
  codeStart_ = blockStart_ + position_;
}

bool BitFile::putByte(std::uint8_t byte) {
  if (codeStarted_ || !isOpen()) return false;
  block_[position_++] = byte;
  return position_ < kBlockSize || writeBlock();
}

int BitFile::getByte() {
  if (codeStarted_ || !isOpen()) return -1;
  if (position_ == blockLength_ && !refillBlock()) return -1;
  return in_[position_++];
}

void BitFile::putBits(std::uint32_t code, unsigned length) {
  startCode();
  // Left-aligned code, then whole bytes out: fewer than 8 bits stay pending.
  const std::uint64_t aligned = (std::uint64_t{code} << 32) << (32 - length);
  // Code 5 of length 3 becomes 101 at the top of the word; with 2 bits pending it moves down 2
  // places to follow them. At most 7 + 32 bits are held, so nothing falls off the end.
  bits_ |= aligned >> pendingBits_;
  pendingBits_ += length;
  while (pendingBits_ >= 8) {
    block_[position_++] = static_cast<std::uint8_t>(bits_ >> 56);
    bits_ <<= 8;
    pendingBits_ -= 8;
    if (position_ >= kBlockSize) flushBlock("Fatal error in OutputBit!\n");
  }
  settleDots();
}

void BitFile::putCodes(std::span<const std::uint8_t> bytes, const CodeTable& codes) {
  startCode();
  CodeState state{bits_, static_cast<unsigned>(pendingBits_), 0};
  const std::uint8_t* in = bytes.data();
  std::size_t left = bytes.size();
  while (left != 0) {
    // Flushing early keeps the stretches long: with at least 4096 bytes of room a stretch can take
    // 1024 source bytes, and an empty block allows 16384.
    if (kBlockSize - position_ < 4096) flushBlock("Fatal error in OutputBit!\n");
    // A byte adds at most 4 bytes of output: size the stretch to fit the block.
    const std::size_t stretch = std::min(left, (kBlockSize - position_) / 4);
    std::uint8_t* const start = block_.get() + position_;
    std::uint8_t* const end = CodeBytes(in, in + stretch, codes, start, state);
    position_ += static_cast<std::size_t>(end - start);
    in += stretch;
    left -= stretch;
  }
  bits_ = state.acc;
  pendingBits_ = state.pending;
  // The mark is looked at once, after the last stretch, so blocks holding the wrong codes may
  // already be written when this throws.
  if ((state.seen & CodeTable::kAbsent) != 0) {
    FatalCodecError("Input file changed while being compressed\n");
  }
  settleDots();
}

void BitFile::closeForWriting() {
  if (!isOpen()) return;
  startCode();
  // Must come before the partial byte is stored: after 2048 whole code bytes, that byte would
  // count as number 2049 and bring a dot.
  settleDots();
  if (pendingBits_ > 0) {
    // The last partial byte: pending bits at the top, zeros below; it takes no dot.
    block_[position_++] = static_cast<std::uint8_t>(bits_ >> 56);
    bits_ = 0;
    pendingBits_ = 0;
  }
  const bool written = writeBlock();
  open_ = false;
  // The file is closed or flushed even when the last block failed; the error is thrown only after
  // both results are known.
  const bool closed = file_ == &own_ ? own_.close() : file_->flush();
  if (file_ != &own_) file_ = &own_;  // the caller's from now on
  if (!written || !closed) FatalCodecError("Fatal error in CloseBitFile!\n");
}

bool BitFile::refillBlock() {
  // The end is remembered, so file_ or source_ is not asked again after a read of 0 bytes.
  if (endOfFile_) return false;
  blockStart_ += blockLength_;
  position_ = 0;
  if (memoryIn_.data() != nullptr) {
    // The whole stream is one block, read in place.
    in_ = memoryIn_.data();
    blockLength_ = memoryIn_.size();
    // Emptying the span sends the next refill to a later branch, where neither a file nor a source
    // is found and the length becomes 0.
    memoryIn_ = {};
  } else if (*file_) {
    blockLength_ =
        file_->read(block_.get(), direction_ == Direction::Reading ? kReadBlockSize : kBlockSize);
  } else if (source_) {
    // A source that answers more than the capacity is cut back to it, which keeps position_ inside
    // the block.
    blockLength_ = std::min(source_(block_.get(), kBlockSize), kBlockSize);
  } else {
    blockLength_ = 0;
  }
  PollCaller(hooks_);
  nextPoll_ = blockStart_ + kBlockSize;
  if (blockLength_ == 0) endOfFile_ = true;
  return blockLength_ != 0;
}

void BitFile::refillBits() {
  // Stops with 57 to 64 bits held, or earlier at the end of the input. From 3 pending bits, the
  // first byte is shifted by 53 to sit just below them, and seven bytes bring the count to 59.
  while (pendingBits_ <= 56) {
    if (position_ == blockLength_ && !refillBlock()) return;
    bits_ |= std::uint64_t{in_[position_++]} << (56 - pendingBits_);
    pendingBits_ += 8;
  }
}

int BitFile::getBit() {
  startCode();
  if (pendingBits_ <= 0) refillBits();
  // Still nothing after a refill means that the input has ended.
  if (pendingBits_ <= 0) inputExhausted();
  const int bit = static_cast<int>(bits_ >> 63);
  bits_ <<= 1;
  --pendingBits_;
  settleDots();
  return bit;
}

std::size_t BitFile::getSymbols(const DecodeTable& table, std::uint8_t* out, std::size_t capacity,
                                bool& ended) {
  startCode();
  ended = false;
  if (table.emptyTree()) {
    ended = true;
    return 0;
  }
  // Two chains of lookups where the room is large; without their scratch, one.
  if (pairScratch_ == nullptr && capacity >= kPairFrom) {
    // A failed allocation is no error: the pointer stays null and DecodeBytes does the work. The
    // scratch is kept for later calls.
    pairScratch_.reset(new (std::nothrow) std::uint8_t[kPairScratchSize + 8]);
  }
  std::size_t n = 0;
  while (n < capacity && !ended) {
    // The decoding loops work on a copy of the position and bits and see just the current block.
    // They cannot refill it, so crossing into the next block is left to getSymbolCarefully.
    DecodeState state{in_, position_, blockLength_, bits_, pendingBits_};
    DecodeStop stop;
    n = pairScratch_ != nullptr
            ? DecodeBytesPaired(table, state, out, n, capacity, pairScratch_.get(), stop)
            : DecodeBytes(table, state, out, n, capacity, stop);
    // The copy must be stored back before the careful step, which reads and changes the members
    // themselves.
    position_ = state.position;
    bits_ = state.buf;
    pendingBits_ = state.avail;
    if (stop == DecodeStop::EndOfStream) ended = true;
    if (stop == DecodeStop::Careful) ended = !getSymbolCarefully(table, out, n);
    // Within a large block, the pump still runs at every kBlockSize bytes taken.
    if (blockStart_ + position_ >= nextPoll_) {
      nextPoll_ = blockStart_ + position_ + kBlockSize;
      PollCaller(hooks_);
    }
  }
  settleDots();
  return n;
}

bool BitFile::getSymbolCarefully(const DecodeTable& table, std::uint8_t* out, std::size_t& n) {
  // Bits refilled byte by byte across blocks, and past the end of the file checked after
  // the code: only there can a code reach beyond the bits actually read.
  refillBits();
  const DecodeTable::Entry e = table.entries()[bits_ >> (64 - table.bits())];
  bits_ <<= DecodeTable::taken(e);
  pendingBits_ -= DecodeTable::taken(e);
  const unsigned count = DecodeTable::count(e);
  unsigned symbol = DecodeTable::node(e);
  // A count of 0 with an internal node means that the code is longer than the table's index; the
  // tree is then followed one bit at a time down to a leaf.
  while (count == 0 && symbol > HuffmanTree::kEndOfStream) {
    symbol = table.child(symbol, static_cast<unsigned>(bits_ >> 63));
    bits_ <<= 1;
    --pendingBits_;
  }
  // Past the end the lookup sees zero bits. With 3 real bits left and a code of 5, the count falls
  // to -2, and the symbol is refused before anything is stored.
  if (pendingBits_ < 0) inputExhausted();
  if (count == 0) {
    if (symbol == HuffmanTree::kEndOfStream) return false;
    out[n++] = static_cast<std::uint8_t>(symbol);
    return true;
  }
  for (unsigned i = 0; i < count; ++i) {
    // The entry packs its bytes with the first symbol lowest.
    out[n++] = static_cast<std::uint8_t>(e >> (DecodeTable::kBytesShift + 8 * i));
  }
  return true;
}

void BitFile::closeForReading() {
  if (!isOpen()) return;
  settleDots();
  own_.close();
  open_ = false;
}

void BitFile::inputExhausted() {
  // A negative count would make settleDots count bits that were never read: after 2048 code bytes,
  // -2 would give byte 2049 and one dot too many.
  pendingBits_ = std::max<std::int64_t>(pendingBits_, 0);
  settleDots();
  FatalCodecError("Fatal error in InputBit!\n");
}

void BitFile::settleDots() {
  if (!codeStarted_) return;
  const std::uint64_t moved = blockStart_ + position_ - codeStart_;
  std::uint64_t bytes;
  if (direction_ == Direction::Writing) {
    bytes = moved + static_cast<std::uint64_t>(pendingBits_) / 8;
  } else {
    // A byte counts once its first bit has been taken.
    const std::uint64_t taken = moved * 8 - static_cast<std::uint64_t>(pendingBits_);
    bytes = (taken + 7) / 8;
  }
  std::size_t dots = 0;
  // One call may owe several dots: a first call at 5000 bytes passes 0, 2048 and 4096, so it gives
  // three and leaves 6144 as the next mark.
  for (; bytes > nextDot_; nextDot_ += kDotEvery) ++dots;
  if (dots != 0) ReportToCaller(hooks_, std::string(dots, '.'));
}

namespace {

std::unique_ptr<BitFile> openBitFile(std::string_view path, BitFile::Direction direction,
                                     const CodecHooks& hooks) {
  const bool writing = direction == BitFile::Direction::Writing;
  FileHandle file = FileHandle::adopt(openFile(path, writing ? "wb" : "rb"));
  if (!file) FatalCodecError(writing ? "Cannot open output file\n" : "Cannot open input file\n");
  try {
    return std::make_unique<BitFile>(std::move(file), direction, hooks);
  } catch (const std::bad_alloc&) {
    // the file is closed with its handle
  }
  // Running out of memory becomes a CodecError like the other failures; this call does not return,
  // so no result is needed after it.
  FatalCodecError("Error allocating bit file buffer\n");
}

}  // namespace

std::unique_ptr<BitFile> OpenBitFileForWriting(std::string_view path, const CodecHooks& hooks) {
  return openBitFile(path, BitFile::Direction::Writing, hooks);
}

std::unique_ptr<BitFile> OpenBitFileForReading(std::string_view path, const CodecHooks& hooks) {
  return openBitFile(path, BitFile::Direction::Reading, hooks);
}

void PutBits(BitFile& bitFile, std::uint32_t code, unsigned length) {
  bitFile.putBits(code, length);
}

int GetBit(BitFile& bitFile) {
  return bitFile.getBit();
}

// Taking the pointer by value destroys the BitFile when the call ends, even if closing throws.
void CloseBitFileForWriting(std::unique_ptr<BitFile> bitFile) {
  bitFile->closeForWriting();
}

void CloseBitFileForReading(std::unique_ptr<BitFile> bitFile) {
  bitFile->closeForReading();
}

}  // namespace pavek
