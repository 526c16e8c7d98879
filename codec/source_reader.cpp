/*
 * Reads the input unbuffered into one reused block, so the span from next() holds only until the
 * following call. The position noted at opening is where rewind() returns for another pass.
 */
#include "codec/source_reader.h"

#include <new>

#include "codec/caller_poll.h"
#include "codec/codec_error.h"
#include "platform/file_services.h"

namespace pavek {

SourceReader::SourceReader(std::string_view path, const CodecHooks& hooks)
    : hooks_(hooks), block_(new (std::nothrow) std::uint8_t[kBlockSize]) {
  if (!block_) FatalCodecError("Error allocating input buffer\n");
  file_ = FileHandle::adopt(openFile(path, "rb"));
  if (!file_) FatalCodecError("Cannot open input file\n");
  file_.setUnbuffered();
  start_ = file_.position().value_or(0);
}

SourceReader::~SourceReader() {
  close();
}

std::span<const std::uint8_t> SourceReader::next() {
  const std::size_t length = file_.read(block_.get(), kBlockSize);
  // A short read is also how the end of the file shows, so failed() has to tell the two apart.
  if (length < kBlockSize && file_.failed()) FatalCodecError("Error reading input file\n");
  PollCaller(hooks_);
  return {block_.get(), length};
}

void SourceReader::rewind() {
  if (!file_.seek(start_)) FatalCodecError("Error reading input file\n");
}

void SourceReader::close() {
  file_.close();
}

}  // namespace pavek
