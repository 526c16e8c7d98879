#include "engine/compression_ahead.h"

#include <sys/stat.h>

#include <chrono>
#include <exception>

#include "codec/huffman_codec.h"
#include "engine/crc32.h"
#include "platform/dos_path.h"

namespace pavek {

namespace {

// What a worker may hold ready beyond the writer: sources of this many bytes in all, and
// this many files per worker.
constexpr std::uint64_t kHeldBytes = 16 << 20;
constexpr std::size_t kAheadPerWorker = 8;

// Size and modification time of a regular file, nanoseconds included.
bool describe(const std::string& host, std::uint64_t& size, std::int64_t& modified) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

CompressionAhead::CompressionAhead(const std::vector<std::string>& paths, unsigned threads,
                                   bool checksums)
    : checksums_(checksums) {
  // Host paths are found here, on the writer's thread: the drive table is the writer's.
  slots_.resize(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    slots_[i].dos = paths[i];
    slots_[i].host = DosPath::toHost(paths[i]).value_or(std::string());
  }
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

CompressionAhead::~CompressionAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void CompressionAhead::work() {
  std::unique_lock lock(mutex_);
  const std::size_t ahead = kAheadPerWorker * workers_.size();
  for (;;) {
    work_.wait(lock, [&] {
      return stopping_ || (next_ < slots_.size() && next_ - taken_ < ahead && held_ < kHeldBytes);
    });
    if (stopping_) return;
    Slot& slot = slots_[next_++];
    if (slot.dropped) continue;
    slot.state = State::Working;
    const std::string host = slot.host;
    lock.unlock();

    Stream stream;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool ok = !host.empty() && describe(host, size, modified) && size <= kLargestFile;
    if (ok) {
      Crc32 crc;
      CodecHooks hooks;
      if (checksums_) {
        hooks.bytes = [&crc](std::span<const std::uint8_t> bytes) { crc.update(bytes); };
      }
      try {
        stream.bytes.reserve(static_cast<std::size_t>(size) + 512);
        ok = CompressFileToMemory(host, stream.bytes, hooks) == CodecResult::Done;
      } catch (const std::exception&) {
        ok = false;
      }
      stream.crc = crc.value();
    }

    lock.lock();
    slot.state = ok ? State::Ready : State::Failed;
    if (ok && !slot.dropped) {
      slot.stream = std::move(stream);
      slot.size = size;
      slot.modified = modified;
      held_ += size;
    }
    ready_.notify_one();
  }
}

void CompressionAhead::drop(Slot& slot) {
  if (slot.dropped) return;
  slot.dropped = true;
  if (slot.state == State::Ready) held_ -= slot.size;
  slot.stream = {};
}

std::optional<CompressionAhead::Stream> CompressionAhead::take(std::string_view path,
                                                               const std::function<void()>& pump) {
  std::unique_lock lock(mutex_);
  std::size_t at = taken_;
  while (at < slots_.size() && slots_[at].dos != path) ++at;
  if (at == slots_.size()) return std::nullopt;
  for (; taken_ < at; ++taken_) drop(slots_[taken_]);
  Slot& slot = slots_[at];
  ++taken_;
  work_.notify_one();  // room for one more ahead
  while (slot.state == State::Waiting || slot.state == State::Working) {
    if (slot.state == State::Waiting && next_ <= at) {
      // Not begun: the writer compresses it itself rather than wait for a worker.
      drop(slot);
      return std::nullopt;
    }
    ready_.wait_for(lock, std::chrono::milliseconds(20));
    if (pump) {
      lock.unlock();
      pump();
      lock.lock();
    }
  }
  const bool ready = slot.state == State::Ready && !slot.dropped;
  std::optional<Stream> out;
  if (ready) out = std::move(slot.stream);
  const std::uint64_t size = slot.size;
  const std::int64_t modified = slot.modified;
  drop(slot);
  lock.unlock();
  std::uint64_t nowSize = 0;
  std::int64_t nowModified = 0;
  if (out &&
      (!describe(slot.host, nowSize, nowModified) || nowSize != size || nowModified != modified)) {
    out.reset();  // changed since: made again from what is there now
  }
  return out;
}

}  // namespace pavek
