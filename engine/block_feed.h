#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pavek {

// Blocks handed from a reader thread to a consumer on another, a few at a time: the reader
// fills the next blocks while the consumer works on the last ones. Memory is the blocks
// given at the start, whatever the length of the stream.
class BlockFeed {
 public:
  BlockFeed(std::size_t blocks, std::size_t blockSize);
  BlockFeed(const BlockFeed&) = delete;
  BlockFeed& operator=(const BlockFeed&) = delete;

  std::size_t blockSize() const { return blockSize_; }

  // Reader: a free block to fill, waiting for one with pump called meanwhile; with
  // whenAsked, only once the consumer has taken every block and asks for more (a read that
  // may ask the user for something then comes when it would without the feed). nullptr
  // once the consumer takes no more.
  std::uint8_t* space(bool whenAsked, const std::function<void()>& pump);
  // The block space() gave holds filled bytes (none: it is given back).
  void put(std::size_t filled);
  // No more blocks come.
  void end();

  // Consumer: copies up to capacity bytes of the next block into into, waiting for it;
  // 0 once the blocks have ended.
  std::size_t take(std::uint8_t* into, std::size_t capacity);
  // The consumer takes no more.
  void done();
  // Whether the consumer asked past the last block.
  bool sawEnd();

 private:
  struct Full {
    std::size_t block;
    std::size_t length;
  };

  const std::size_t blockSize_;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> free_;
  std::deque<Full> full_;
  std::size_t given_ = 0;    // the block space() gave last
  std::size_t takenOf_ = 0;  // bytes of full_.front() already taken
  bool asking_ = false;      // the consumer waits for a block
  bool ended_ = false;
  bool done_ = false;
  bool sawEnd_ = false;
};

}  // namespace pavek
