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
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  start_ = std::ftell(file_.get());
}

SourceReader::~SourceReader() {
  close();
}

std::span<const std::uint8_t> SourceReader::next() {
  const std::size_t length = std::fread(block_.get(), 1, kBlockSize, file_.get());
  if (length < kBlockSize && std::ferror(file_.get()))
    FatalCodecError("Error reading input file\n");
  PollCaller(hooks_);
  return {block_.get(), length};
}

void SourceReader::rewind() {
  std::clearerr(file_.get());
  if (std::fseek(file_.get(), start_, SEEK_SET) != 0) FatalCodecError("Error reading input file\n");
}

void SourceReader::close() {
  file_.close();
}

}  // namespace pavek
