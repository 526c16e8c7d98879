#include "engine/expansion_as_read.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <thread>

#include "codec/huffman_codec.h"
#include "engine/block_feed.h"
#include "engine/form_starts.h"
#include "engine/set_format.h"
#include "engine/set_volumes.h"
#include "platform/file_handle.h"

namespace pavek {

namespace {

// Four blocks of the codec's size in flight: the reader stays ahead without holding more.
constexpr std::size_t kFeedBlocks = 4;
constexpr std::size_t kFeedBlock = 64 * 1024;
static_assert(kFeedBlock % kBlockSize == 0);

}  // namespace

ExpansionAsRead ExpansionAsRead::run(SetVolumes& volumes, std::uint32_t storedLength,
                                     FileHandle* into,
                                     std::function<void(std::span<const std::uint8_t>)> bytes,
                                     const std::function<void()>& pump) {
  ExpansionAsRead result;
  BlockFeed feed(kFeedBlocks, kFeedBlock);
  std::thread worker([&] {
    CodecHooks hooks;
    hooks.bytes = std::move(bytes);
    const ByteSource source = [&feed](std::uint8_t* block, std::size_t capacity) {
      return feed.take(block, capacity);
    };
    try {
      errno = 0;
      if (into != nullptr) {
        ExpandSourceToStream(source, storedLength, *into, hooks);
      } else {
        ExpandSourceToNothing(source, storedLength, result.expanded, hooks);
      }
    } catch (const std::exception&) {
      result.codecFailed = true;
      result.codecErrno = errno;
    }
    feed.done();
  });

  std::uint32_t remaining = storedLength;
  while (result.copy == EntryFailure::None && remaining > 0) {
    const std::size_t next = std::min<std::size_t>(remaining, kFeedBlock);
    const bool crosses = volumes.place().second + next > volumes.length();
    std::uint8_t* const space = feed.space(crosses, pump);
    if (space == nullptr) break;  // the codec has ended
    std::size_t filled = 0;
    result.copy = volumes.readPieces(remaining, space, kFeedBlock, filled, true);
    feed.put(result.copy == EntryFailure::None ? filled : 0);
  }
  feed.end();
  worker.join();
  // A failed read the codec never came to is not this form's failure: without the worker it
  // would not have been made.
  if (result.codecFailed && !feed.sawEnd()) result.copy = EntryFailure::None;

  // What follows the end of the stream is read as well, as a copy would.
  if (!result.codecFailed) {
    std::array<std::uint8_t, kBlockSize> rest{};
    std::size_t filled = 0;
    while (result.copy == EntryFailure::None && remaining > 0) {
      result.copy = volumes.readPieces(remaining, rest.data(), rest.size(), filled, false);
    }
  }
  return result;
}

}  // namespace pavek
