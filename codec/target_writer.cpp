/*
 * Collects expanded bytes in a block, filled through room() and counted by commit(), and sends it
 * to its own file, the caller's file or nowhere. The first full block brings in a background
 * thread, after which two blocks take turns. The destructor does not flush, so close() must be
 * called to write the last partial block.
 */
#include "codec/target_writer.h"

#include <new>
#include <utility>

#include "codec/caller_poll.h"
#include "codec/codec_error.h"
#include "platform/file_services.h"

namespace pavek {

namespace {
constexpr const char* kWriteError = "Error trying to write expanded byte to output";
}

TargetWriter::TargetWriter(std::string_view path, const CodecHooks& hooks)
    : hooks_(hooks), block_(new (std::nothrow) std::uint8_t[kBlockSize + 8]) {
  if (!block_) FatalCodecError("Error allocating output buffer\n");
  ownFile_ = FileHandle::adopt(openFile(path, "wb"));
  if (!ownFile_) FatalCodecError("Cannot open output file\n");
  file_ = &ownFile_;
  // The blocks are the only buffer: stdio would copy every byte once more.
  file_->setUnbuffered();
}

TargetWriter::TargetWriter(FileHandle& file, const CodecHooks& hooks)
    : hooks_(hooks), file_(&file), block_(new (std::nothrow) std::uint8_t[kBlockSize + 8]) {
  if (!block_) FatalCodecError("Error allocating output buffer\n");
  if (!file) FatalCodecError("Cannot open output file\n");
  file_->setUnbuffered();
}

TargetWriter::TargetWriter(const CodecHooks& hooks)
    : hooks_(hooks), block_(new (std::nothrow) std::uint8_t[kBlockSize + 8]), nowhere_(true) {
  if (!block_) FatalCodecError("Error allocating output buffer\n");
}

TargetWriter::~TargetWriter() {
  writer_.reset();  // before the file it writes to
}

void TargetWriter::commit(std::size_t bytes) {
  const std::size_t before = used_;
  used_ += bytes;
  written_ += bytes;
  if (used_ >= kBlockSize) {
    flush();
  } else if (used_ / kPollEvery != before / kPollEvery) {
    // Runs when a commit crosses a kPollEvery mark: going from 60000 to 65536 moves the quotient
    // from 0 to 1. A full block polls in flush() instead.
    PollCaller(hooks_);
  }
}

void TargetWriter::flush() {
  const std::size_t length = used_;
  used_ = 0;
  PollCaller(hooks_);
  if (length == 0 || nowhere_) return;
  if (writer_ == nullptr && length == kBlockSize) {
    // A second block is coming: the writing goes to a thread from now on.
    spare_.reset(new (std::nothrow) std::uint8_t[kBlockSize + 8]);
    // With no memory for a spare block, writing stays on this thread, and the next full block
    // tries again.
    if (spare_) writer_ = std::make_unique<BackgroundWriter>(*file_);
  }
  if (writer_ == nullptr) {
    if (file_->write(block_.get(), length) != length) FatalCodecError(kWriteError);
    return;
  }
  if (!writer_->submit(block_.get(), length)) FatalCodecError(kWriteError);
  std::swap(block_, spare_);
}

void TargetWriter::close() {
  if (nowhere_) {
    flush();
    // With file_ null as well, a second close() then returns at once.
    nowhere_ = false;
    return;
  }
  if (file_ == nullptr) return;
  flush();
  // The result is kept until the file has been closed or flushed, so a failed background write
  // does not skip that step.
  const bool written = writer_ == nullptr || writer_->finish();
  writer_.reset();
  FileHandle* const file = file_;
  file_ = nullptr;
  if (!(ownFile_ ? ownFile_.close() : file->flush()) || !written) {
    FatalCodecError(kWriteError);
  }
}

}  // namespace pavek
