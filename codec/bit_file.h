#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "codec/codec_hooks.h"
#include "platform/file_handle.h"

namespace pavek {

class CodeTable;
class DecodeTable;

// A file written or read as a stream of bits, the most significant bit of each byte first.
// Bytes move through a block buffer, and the caller's pump runs at every block; a dot goes to
// the caller's report with code byte 1, 2049, 4097, ... (the bytes of the count table do not
// count). Every failure is a CodecError (FatalCodecError). Destroying a BitFile without
// closing it releases the file and drops pending bits, which is what the error paths want.
class BitFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Reading a file: larger blocks, so that the decoder's second chain has input to run on; the
  // caller's pump still runs at every kBlockSize bytes taken.
  static constexpr std::size_t kReadBlockSize = 256 * 1024;

  enum class Direction { Writing, Reading };

  BitFile(FileHandle file, Direction direction, CodecHooks hooks = {});
  // Writing into a file the caller opened and closes: closing the BitFile only flushes it.
  BitFile(FileHandle& borrowed, CodecHooks hooks);
  // Writing appends the bytes to memory; reading takes them from memory, which must outlive
  // the BitFile.
  BitFile(std::vector<std::uint8_t>& memory, CodecHooks hooks = {});
  BitFile(std::span<const std::uint8_t> memory, CodecHooks hooks = {});
  // Reading, with the bytes asked of source a block at a time.
  BitFile(ByteSource source, CodecHooks hooks = {});
  ~BitFile();
  BitFile(const BitFile&) = delete;
  BitFile& operator=(const BitFile&) = delete;

  // Whole bytes before the first bit (the count table). putByte answers false when the byte
  // was not accepted; getByte answers -1 at the end of the file or on a read error.
  bool putByte(std::uint8_t byte);
  int getByte();

  // Writing: the whole bytes put so far, the count table included.
  std::uint64_t bytesPut() const { return blockStart_ + position_; }

  // Writes the low `length` bits of code (1 to 32), most significant first.
  void putBits(std::uint32_t code, unsigned length);
  // Writes the code of every byte, in order. A byte without a code means the source changed
  // after it was counted: a CodecError.
  void putCodes(std::span<const std::uint8_t> bytes, const CodeTable& codes);

  // The next bit; the end of the file is the fatal input error.
  int getBit();
  // Decodes symbols into out until capacity bytes are written or the end-of-stream symbol is
  // read (then ended is set). Answers the number of bytes written, which can reach
  // capacity + 5: bytes come up to six at a time, and out must have room for 8 more.
  std::size_t getSymbols(const DecodeTable& table, std::uint8_t* out, std::size_t capacity,
                         bool& ended);

  // Writes the pending partial byte and the buffer, then closes the file.
  void closeForWriting();
  // Closes the file; pending bits are dropped.
  void closeForReading();

 private:
  bool isOpen() const;
  bool writeBlock();
  void flushBlock(const char* failure);
  void startCode();
  bool refillBlock();
  void refillBits();
  bool getSymbolCarefully(const DecodeTable& table, std::uint8_t* out, std::size_t& n);
  void settleDots();
  [[noreturn]] void inputExhausted();

  FileHandle own_;
  FileHandle* file_ = &own_;  // own_, or the caller's
  Direction direction_;
  CodecHooks hooks_;
  std::unique_ptr<std::uint8_t[]> block_;        // writing, and reading a file
  std::unique_ptr<std::uint8_t[]> pairScratch_;  // reading: the second chain's bytes
  const std::uint8_t* in_ = nullptr;             // reading: block_, or the memory read in place
  std::vector<std::uint8_t>* memoryOut_ = nullptr;
  std::span<const std::uint8_t> memoryIn_;  // until it is taken as the one block
  ByteSource source_;                       // reading: where blocks come from, if given
  bool open_ = false;                       // a memory stream not yet closed
  std::size_t position_ = 0;                // next byte of block_ to write or read
  std::size_t blockLength_ = 0;             // reading: valid bytes in block_
  std::uint64_t blockStart_ = 0;            // file offset of block_[0]
  std::uint64_t codeStart_ = 0;             // file offset of the first code byte
  bool codeStarted_ = false;
  bool endOfFile_ = false;

  // The top pendingBits_ bits of bits_ are the next bits of the file: writing, not yet in
  // block_ (fewer than 8 between calls); reading, not yet taken.
  std::uint64_t bits_ = 0;
  std::int64_t pendingBits_ = 0;

  std::uint64_t nextDot_ = 0;   // code byte count at which the next dot is due
  std::uint64_t nextPoll_ = 0;  // reading: the file offset at which the pump runs next
};

// The operations by their usual names. Opening a file that cannot be opened is a CodecError
// ("Cannot open output file\n", "Cannot open input file\n"); paths are DOS or host paths.
std::unique_ptr<BitFile> OpenBitFileForWriting(std::string_view path, const CodecHooks& hooks = {});
std::unique_ptr<BitFile> OpenBitFileForReading(std::string_view path, const CodecHooks& hooks = {});
void PutBits(BitFile& bitFile, std::uint32_t code, unsigned length);
int GetBit(BitFile& bitFile);
void CloseBitFileForWriting(std::unique_ptr<BitFile> bitFile);
void CloseBitFileForReading(std::unique_ptr<BitFile> bitFile);

}  // namespace pavek
