#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/ahead_window.h"
#include "engine/source_snapshot.h"
#include "platform/brief_lock.h"

namespace pavek {

// Compresses the next files of a backup into memory on worker threads while the writer
// writes, so that a file's stream is ready when the writer comes to it. A stream is the one
// the writer would make itself (the same codec on the same bytes); one whose source changed
// since is not given out. Memory stays bounded: the streams ready or in work hold at most
// the budget's bytes in all (one file at a time may pass it alone).
// Without compression (Work::Read) the workers read the next files whole instead, with their
// CRC and their status, so that the writer need not open them.
class CompressionAhead {
 public:
  enum class Work { Compress, Read };

  // Files up to this size are read ahead.
  static constexpr std::uint64_t kLargestFile = 4 << 20;
  // Files up to this size are compressed ahead; the writer compresses larger ones itself.
  static constexpr std::uint64_t kLargestCompressed = 16 << 20;
  // Of those, files up to this size are read once, whole, and coded from memory; larger ones
  // are read twice in blocks, so that large buffers do not pile up in the allocator's arenas of
  // the workers' threads (with whole files up to 4 MiB, the peak memory of a backup with 8
  // workers grew by half).
  static constexpr std::uint64_t kLargestReadWhole = 256 << 10;
  // What the streams may hold at once, by default.
  static constexpr std::uint64_t kBudget = 24 << 20;

  struct Stream {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;  // of the source's bytes as the codec encoded them
    // Of the stream's own bytes, for the volume's CRC to go on from without reading them.
    std::optional<std::uint32_t> streamCrc;
    // False when the stream would not be shorter than the file: then it is not kept (bytes
    // is empty) and the file is stored as it is...
    bool shrinks = true;
    // ... from these bytes, when the worker read it whole: the file's own, read under status
    // (empty otherwise).
    std::vector<std::uint8_t> raw;
    std::uint64_t sourceSize = 0;  // the file's length as the worker read it
    // The file's status as the worker found it before reading (with Work::Read the bytes are
    // the file's own, and the status the same after they were read)...
    struct stat status {};
    // ... and its access time then, which the reading may have moved.
    struct timespec accessedBefore {};
  };

  // One per processor this process may run on, at most 8: beyond, the writer cannot keep up.
  static unsigned defaultThreads();

  // paths: the DOS paths of the items in the order the writer takes them. With everyKind
  // they may name links, pipes and devices too (a backup keeping attributes): a worker looks
  // at each without opening it first, and opens only a regular file (opening a device may do
  // what its driver does on an open, a pipe's may wake its writer).
  CompressionAhead(const std::vector<std::string>& paths, unsigned threads, bool checksums,
                   std::uint64_t budget = kBudget, Work work = Work::Compress,
                   bool everyKind = false);
  ~CompressionAhead();  // the workers stop
  CompressionAhead(const CompressionAhead&) = delete;
  CompressionAhead& operator=(const CompressionAhead&) = delete;

  // The stream of path when path is planned at or after the last one taken (those between
  // are dropped), waiting for it with pump called meanwhile; nullopt otherwise, or when it
  // could not be made, or the source changed since. now is the file's state as the writer
  // sees it (asked again when not given; with Work::Read the worker's own two looks answer).
  std::optional<Stream> take(std::string_view path, const std::function<void()>& pump,
                             const std::optional<SourceSnapshot>& now = std::nullopt);

  // The bytes of a file taken (Work::Read, or a file that did not shrink), once written, to be
  // read into again.
  void giveBack(std::vector<std::uint8_t> bytes);

  // The most bytes held at once so far, and how many streams workers made: what a test of
  // the bound and of the workers' progress counts.
  std::uint64_t peakHeld();
  std::size_t made();

 private:
  // Reading: with Work::Read, the bytes are being read (Working is the look before).
  enum class State { Waiting, Working, Admitting, Reading, Ready, Failed };
  struct Slot {
    std::string dos;
    std::string host;
    State state = State::Waiting;
    bool dropped = false;
    Stream stream;
    SourceSnapshot seen;
    std::uint64_t reserved = 0;
  };

  void work();
  void compressSlot(std::unique_lock<BriefLock>& lock, std::size_t index);
  // Work::Read: the file opened once, its bytes read whole between two looks at its status.
  void readSlot(std::unique_lock<BriefLock>& lock, std::size_t index);
  void drop(Slot& slot);
  // Called with the lock held: waits until the window admits bytes for slot; false when the
  // slot was dropped or the workers stop meanwhile.
  bool admit(std::unique_lock<BriefLock>& lock, Slot& slot, std::uint64_t bytes);
  // Called with the lock held: a buffer given back, or an empty one.
  std::vector<std::uint8_t> takeSpare();
  // size bytes of fd into bytes, resized to them; false when they cannot all be read.
  static bool readWhole(int fd, std::uint64_t size, std::vector<std::uint8_t>& bytes);
  // A buffer kept to be read into again, within a bound in all (the lock held).
  void keepSpare(std::vector<std::uint8_t> bytes);
  // The host path of a DOS path from its drive's root; empty when there is none.
  std::string hostOf(const std::string& dos) const;
  void finish(std::size_t index, State state);

  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  const bool checksums_;
  const Work what_;
  const bool everyKind_;
  const std::size_t ahead_;  // files begun beyond the writer at most
  std::vector<Slot> slots_;
  std::map<char, std::optional<std::string>> roots_;  // by drive letter, found at the start
  // Taken by the writer once per file and by each worker twice: a plain mutex made the writer
  // sleep at one file in twenty.
  BriefLock mutex_;
  std::condition_variable_any work_;   // the workers stop (idle ones look again meanwhile)
  std::condition_variable_any room_;   // bytes were released, or a slot waiting for them dropped
  std::condition_variable_any ready_;  // the file the writer waits for is done
  AheadWindow window_;
  std::size_t scanFrom_ = 0;  // the writer's next slot
  std::size_t idle_ = 0;      // workers waiting for a file to take up
  std::size_t drowsy_ = 0;    // of those, compression workers idle for a while
  std::size_t roomWaiters_ = 0;
  std::size_t writerWaitsFor_ = kNoSlot;
  std::size_t made_ = 0;
  bool stopping_ = false;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::uint64_t spareBytes_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace pavek
