#include "codec/source_reader.h"

#include <new>

#include "codec/caller_poll.h"
#include "codec/codec_error.h"
#include "platform/file_services.h"

namespace pavek {

SourceReader::SourceReader(std::string_view path, const CodecHooks& hooks)
    : hooks_(hooks), block_(new (std::nothrow) std::uint8_t[kBlockSize]) {
  if (!block_) FatalCodecError("Error allocating input buffer\n");
  file_ = openFile(path, "rb");
  if (file_ == nullptr) FatalCodecError("Cannot open input file\n");
  std::setvbuf(file_, nullptr, _IONBF, 0);
  start_ = std::ftell(file_);
}

SourceReader::~SourceReader() {
  close();
}

std::span<const std::uint8_t> SourceReader::next() {
  const std::size_t length = std::fread(block_.get(), 1, kBlockSize, file_);
  if (length < kBlockSize && std::ferror(file_)) FatalCodecError("Error reading input file\n");
  PollCaller(hooks_);
  return {block_.get(), length};
}

void SourceReader::rewind() {
  std::clearerr(file_);
  if (std::fseek(file_, start_, SEEK_SET) != 0) FatalCodecError("Error reading input file\n");
}

void SourceReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace pavek
