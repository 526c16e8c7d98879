#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pavek {

// Compresses the next files of a backup into memory on worker threads while the writer
// writes, so that a file's stream is ready when the writer comes to it. A stream is the one
// the writer would make itself (the same codec on the same bytes); one whose source changed
// since is not given out. Memory stays bounded: a worker waits while too much is ready.
class CompressionAhead {
 public:
  // Files up to this size are compressed ahead; larger ones the writer compresses itself.
  static constexpr std::uint64_t kLargestFile = 4 << 20;

  struct Stream {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;  // of the source's bytes as the codec encoded them
  };

  // paths: the DOS paths of the items in the order the writer takes them.
  CompressionAhead(const std::vector<std::string>& paths, unsigned threads, bool checksums);
  ~CompressionAhead();  // the workers stop
  CompressionAhead(const CompressionAhead&) = delete;
  CompressionAhead& operator=(const CompressionAhead&) = delete;

  // The stream of path when path is planned at or after the last one taken (those between
  // are dropped), waiting for it with pump called meanwhile; nullopt otherwise, or when it
  // could not be made, or the source changed since.
  std::optional<Stream> take(std::string_view path, const std::function<void()>& pump);

 private:
  enum class State { Waiting, Working, Ready, Failed };
  struct Slot {
    std::string dos;
    std::string host;
    State state = State::Waiting;
    bool dropped = false;
    Stream stream;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
  };

  void work();
  void drop(Slot& slot);

  const bool checksums_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_;   // a worker may take up the next file
  std::condition_variable ready_;  // a file the writer waits for is done
  std::size_t next_ = 0;           // the next slot a worker takes up
  std::size_t taken_ = 0;          // the next slot the writer may take
  std::uint64_t held_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace pavek
