#include "engine/compression_ahead.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>

#include "codec/huffman_codec.h"
#include "engine/crc32.h"
#include "platform/dos_path.h"
#include "platform/mapped_buffers.h"
#include "platform/quiet_open.h"
#include "platform/unique_fd.h"

namespace pavek {

namespace {

// Files a worker may have begun beyond the writer: several times what the writer takes
// between two looks of an idle worker; more only hold more memory.
constexpr std::size_t kAheadPerWorker = 16;
// What the buffers kept for reading into again may hold: with Work::Read whole files, with
// compression only files read whole.
constexpr std::uint64_t kSpareForReading = 8 << 20;
constexpr std::uint64_t kSpareForCompressing = 1 << 20;
// How much lower the workers' priority is than the writer's.
constexpr int kWorkerNice = 5;
// How often an idle worker looks for a file to take up, at first and at most.
constexpr std::chrono::microseconds kIdleLook{1000};
constexpr std::chrono::microseconds kIdleLookMost{64000};
// Reading is so much quicker than compressing that a reader would otherwise wait for the
// writer most of the time, and wake it late.
constexpr std::size_t kReadAheadPerWorker = 64;

// The state of a regular file, as SourceSnapshot tells it; nullopt for anything else.
std::optional<SourceSnapshot> regularFile(const std::string& host) {
  struct stat st {};
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  constexpr std::int64_t kNs = 1000000000;
  return SourceSnapshot{static_cast<std::uint64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
                        static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec};
}

}  // namespace

unsigned CompressionAhead::defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned cores = std::thread::hardware_concurrency();
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  return std::clamp(cores, 1u, 8u);
}

CompressionAhead::CompressionAhead(const std::vector<std::string>& paths, unsigned threads,
                                   bool checksums, std::uint64_t budget, Work work, bool everyKind)
    : checksums_(checksums),
      what_(work),
      everyKind_(everyKind),
      ahead_((work == Work::Read ? kReadAheadPerWorker : kAheadPerWorker) * threads),
      window_(paths.size(), ahead_, budget) {
  // The drives' roots are found here, on the writer's thread: the drive table is the writer's.
  // Each worker makes the host path of a file it takes up from its root, only as written,
  // which asks the file system nothing: a name whose case differs on the disk is not found by
  // the worker, and the writer then does that file itself.
  slots_.resize(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    slots_[i].dos = paths[i];
    const char letter = DosPath::driveLetter(paths[i]);
    if (letter != 0 && !roots_.contains(letter))
      roots_.emplace(letter, DosPath::driveRoot(paths[i]));
  }
  // Streams and bytes are made on the workers' threads and freed on the writer's.
  KeepLargeBuffersMapped();
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { this->work(); });
}

CompressionAhead::~CompressionAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void CompressionAhead::work() {
  // The writer gates everything: a compression worker yields the processor to it, so that on
  // a busy machine the workers (which keep ahead with time to spare) do not take its share.
  // Readers are left as they are: the writer waits for a file being read.
  if (what_ == Work::Compress) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
  }
  std::unique_lock lock(mutex_);
  // Looks that find nothing come further apart, up to kIdleLookMost: a writer waiting for the
  // user (a disk to put in) leaves the workers idle for long. Workers that far apart the
  // writer wakes, once half the window is open to them.
  std::chrono::microseconds look = kIdleLook;
  for (;;) {
    std::optional<std::size_t> index;
    // An idle compression worker looks again every so often rather than be woken: waking one
    // cost the writer a system call, and often its processor, at every batch of files. The
    // window is several times what the writer takes in that time. Readers, which would keep
    // their larger window full of whole files that way, are woken by the writer, one at a
    // time, each waking the next.
    while (!stopping_ && !(index = window_.begin())) {
      ++idle_;
      if (what_ == Work::Read) {
        work_.wait(lock);
      } else {
        const bool drowsy = look > kIdleLook;
        drowsy_ += drowsy ? 1 : 0;
        work_.wait_for(lock, look);
        drowsy_ -= drowsy ? 1 : 0;
        look = std::min(look * 2, kIdleLookMost);
      }
      --idle_;
    }
    if (stopping_) return;
    look = kIdleLook;
    if (what_ == Work::Read && idle_ != 0 && window_.room() != 0) work_.notify_one();
    if (what_ == Work::Read) {
      lock.unlock();
      std::string host = hostOf(slots_[*index].dos);  // dos is never written after the start
      lock.lock();
      slots_[*index].host = std::move(host);
      readSlot(lock, *index);
    } else {
      compressSlot(lock, *index);
    }
  }
}

// Called and left with the lock held; the file is read and compressed without it. The lock is
// taken twice per file (to be admitted, to finish and begin the next): a worker the system
// stops while it holds the lock stops the writer too.
void CompressionAhead::compressSlot(std::unique_lock<BriefLock>& lock, std::size_t index) {
  Slot& slot = slots_[index];
  slot.state = State::Working;
  lock.unlock();
  const std::string host = hostOf(slot.dos);  // dos is never written after the start
  // Only a regular file is opened (opening a device may do what its driver does on an open, a
  // pipe's may wake its writer), the one the writer's path leads to; opened as the writer
  // opens a file, never waiting.
  struct stat kind {};
  const bool openable = !host.empty() && ::stat(host.c_str(), &kind) == 0 && S_ISREG(kind.st_mode);
  const UniqueFd fd(!openable ? -1
                              : QuietOpen::at(AT_FDCWD, host.c_str(),
                                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat before {};
  const bool regular = fd && ::fstat(fd.get(), &before) == 0 && S_ISREG(before.st_mode) &&
                       static_cast<std::uint64_t>(before.st_size) <= kLargestCompressed;
  lock.lock();
  slot.host = host;
  if (!regular || slot.dropped) return finish(index, State::Failed);

  // A file read whole holds its bytes and its stream (shorter, or it is not kept) at once;
  // a larger one is read twice in blocks (to count, to code) and holds its stream only.
  const auto size = static_cast<std::uint64_t>(before.st_size);
  const bool whole = size <= kLargestReadWhole;
  const std::uint64_t needs = whole ? 2 * size : size;
  if (!admit(lock, slot, needs)) return finish(index, State::Failed);
  slot.state = State::Working;
  std::vector<std::uint8_t> bytes;
  if (whole) bytes = takeSpare();
  lock.unlock();

  Stream stream;
  stream.status = before;
  CodecResult result = CodecResult::Stopped;
  if (whole) {
    // Read once, counted and coded from memory. The bytes kept for a file that does not
    // shrink are the writer's to store as they are, so they must be the file's as it was
    // looked at: read between two looks that agree.
    bool read = readWhole(fd.get(), size, bytes);
    struct stat after {};
    read = read && ::fstat(fd.get(), &after) == 0 &&
           SourceSnapshot::from(after) == SourceSnapshot::from(before);
    if (read) {
      if (checksums_) stream.crc = Crc32::of(bytes);
      result = CompressMemoryToMemoryBelow(bytes, size, stream.bytes);
      if (result == CodecResult::Larger) stream.raw = std::move(bytes);
    }
  } else {
    Crc32 crc;
    CodecHooks hooks;
    if (checksums_) {
      hooks.bytes = [&crc](std::span<const std::uint8_t> b) { crc.update(b); };
    }
    try {
      result = CompressFileToMemoryBelow(host, size, stream.bytes, hooks);
    } catch (const std::exception&) {
      // the writer meets the failure again, with its message
    }
    stream.crc = crc.value();
  }
  stream.shrinks = result == CodecResult::Done;
  if (stream.shrinks) stream.streamCrc = Crc32::of(stream.bytes);

  lock.lock();
  keepSpare(std::move(bytes));
  const bool ok = result == CodecResult::Done || result == CodecResult::Larger;
  if (ok && !slot.dropped) {
    // What is held from now on: the stream, or the bytes of a file that does not shrink.
    const std::uint64_t kept = stream.shrinks ? stream.bytes.size() : stream.raw.size();
    window_.release(slot.reserved - std::min(slot.reserved, kept));
    slot.reserved = std::min(slot.reserved, kept);
    if (roomWaiters_ != 0) room_.notify_all();
    stream.sourceSize = size;
    stream.accessedBefore = before.st_atim;
    slot.stream = std::move(stream);
    slot.seen = SourceSnapshot::from(before);
    ++made_;
    return finish(index, State::Ready);
  }
  window_.release(slot.reserved);
  slot.reserved = 0;
  if (roomWaiters_ != 0) room_.notify_all();
  finish(index, State::Failed);
}

bool CompressionAhead::readWhole(int fd, std::uint64_t size, std::vector<std::uint8_t>& bytes) {
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    return false;  // the writer compresses it itself, in blocks
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t got = ::pread(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

void CompressionAhead::keepSpare(std::vector<std::uint8_t> bytes) {
  const std::uint64_t most = what_ == Work::Read ? kSpareForReading : kSpareForCompressing;
  if (spareBytes_ + bytes.capacity() > most || bytes.capacity() == 0) return;
  spareBytes_ += bytes.capacity();
  // Kept at its length: whoever takes it resizes it, and only bytes beyond that length are
  // filled with zeros before a file's bytes are read over them.
  spare_.push_back(std::move(bytes));
}

void CompressionAhead::readSlot(std::unique_lock<BriefLock>& lock, std::size_t index) {
  Slot& slot = slots_[index];
  slot.state = State::Working;
  const std::string host = slot.host;
  lock.unlock();
  // Opened as the writer opens a file item (never waiting on a pipe or a device), but never
  // through a link: one the writer keeps as a link must not have its target read (which moves
  // that file's access time), and one it follows it reads itself.
  struct stat kind {};
  const bool openable =
      !host.empty() &&
      (!everyKind_ || (::lstat(host.c_str(), &kind) == 0 && S_ISREG(kind.st_mode)));
  const UniqueFd fd(!openable
                        ? -1
                        : QuietOpen::at(AT_FDCWD, host.c_str(),
                                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
  struct stat before {};
  const bool regular = fd && ::fstat(fd.get(), &before) == 0 && S_ISREG(before.st_mode) &&
                       static_cast<std::uint64_t>(before.st_size) <= kLargestFile;
  lock.lock();
  if (!regular || slot.dropped) return finish(index, State::Failed);

  const auto size = static_cast<std::uint64_t>(before.st_size);
  if (!admit(lock, slot, size)) return finish(index, State::Failed);
  slot.state = State::Reading;
  Stream stream;
  stream.bytes = takeSpare();
  lock.unlock();
  bool whole = true;
  try {
    stream.bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    whole = false;  // the writer reads it itself, in pieces
  }
  for (std::size_t at = 0; whole && at < stream.bytes.size();) {
    const ssize_t got = ::pread(fd.get(), stream.bytes.data() + at, stream.bytes.size() - at,
                                static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) whole = false;
    at += static_cast<std::size_t>(std::max<ssize_t>(got, 0));
  }
  // Written to meanwhile, the file is the writer's to read again and tell of.
  struct stat after {};
  whole = whole && ::fstat(fd.get(), &after) == 0 &&
          SourceSnapshot::from(after) == SourceSnapshot::from(before);
  if (whole && checksums_) stream.crc = Crc32::of(stream.bytes);
  stream.sourceSize = size;
  stream.status = after;
  stream.accessedBefore = before.st_atim;

  lock.lock();
  if (whole && !slot.dropped) {
    slot.stream = std::move(stream);
    slot.seen = SourceSnapshot::from(after);
    ++made_;
    return finish(index, State::Ready);
  }
  window_.release(slot.reserved);
  slot.reserved = 0;
  finish(index, State::Failed);
}

std::string CompressionAhead::hostOf(const std::string& dos) const {
  if (!dos.empty() && dos.front() == '/') return dos;
  const auto root = roots_.find(DosPath::driveLetter(dos));
  if (root == roots_.end() || !root->second) return {};
  return DosPath::asWrittenUnder(*root->second, dos).value_or(std::string());
}

bool CompressionAhead::admit(std::unique_lock<BriefLock>& lock, Slot& slot, std::uint64_t bytes) {
  slot.state = State::Admitting;
  while (!stopping_ && !slot.dropped && !window_.admit(bytes)) {
    ++roomWaiters_;
    room_.wait(lock);
    --roomWaiters_;
  }
  if (stopping_ || slot.dropped) return false;
  slot.reserved = bytes;
  return true;
}

std::vector<std::uint8_t> CompressionAhead::takeSpare() {
  // A buffer given back is used again: no new memory to map and fault in for every file, and
  // none freed by another thread.
  std::vector<std::uint8_t> bytes;
  if (!spare_.empty()) {
    bytes = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= bytes.capacity();
  }
  return bytes;
}

void CompressionAhead::finish(std::size_t index, State state) {
  slots_[index].state = state;
  if (writerWaitsFor_ == index) ready_.notify_one();
}

void CompressionAhead::drop(Slot& slot) {
  if (slot.dropped) return;
  slot.dropped = true;
  if (slot.state == State::Ready) {
    window_.release(slot.reserved);
    slot.reserved = 0;
    slot.stream = {};
    if (roomWaiters_ != 0) room_.notify_all();
  } else if (slot.state == State::Admitting) {
    room_.notify_all();
  }
}

std::optional<CompressionAhead::Stream> CompressionAhead::take(
    std::string_view path, const std::function<void()>& pump,
    const std::optional<SourceSnapshot>& now) {
  // Idle readers are woken once a batch of files is open to them, after the lock is let go
  // (woken under it, a reader would only wait for it).
  struct WakeAfter {
    std::condition_variable_any& workers;
    bool wake = false;
    bool all = false;
    ~WakeAfter() {
      if (all) {
        workers.notify_all();
      } else if (wake) {
        workers.notify_one();
      }
    }
  } wakeAfter{work_};
  std::unique_lock lock(mutex_);
  std::size_t at = scanFrom_;
  while (at < slots_.size() && slots_[at].dos != path) ++at;
  if (at == slots_.size()) return std::nullopt;
  for (; scanFrom_ < at; ++scanFrom_) drop(slots_[scanFrom_]);
  scanFrom_ = at + 1;
  window_.writerTakes(at);
  wakeAfter.wake = what_ == Work::Read && idle_ != 0 && window_.room() >= ahead_ / 2;
  wakeAfter.all = drowsy_ != 0 && window_.room() >= ahead_ / 2;

  Slot& slot = slots_[at];
  // A file whose reading has not begun the writer reads itself at once, beside the readers:
  // waiting for one that the system has not run for a while, or whose disk is slow, costs
  // more. One being read is waited for: that reading may have moved its access time already.
  if (what_ == Work::Read && slot.state != State::Ready && slot.state != State::Reading) {
    drop(slot);
    return std::nullopt;
  }
  while (slot.state != State::Ready && slot.state != State::Failed) {
    if (slot.state == State::Waiting || slot.state == State::Admitting) {
      // Not begun, or waiting for room that later streams hold: the writer compresses it
      // itself rather than wait.
      drop(slot);
      return std::nullopt;
    }
    writerWaitsFor_ = at;
    ready_.wait_for(lock, std::chrono::milliseconds(20));
    writerWaitsFor_ = kNoSlot;
    if (pump) {
      lock.unlock();
      pump();
      lock.lock();
    }
  }
  std::optional<Stream> out;
  if (slot.state == State::Ready && !slot.dropped) out = std::move(slot.stream);
  const SourceSnapshot seen = slot.seen;
  const std::string host = slot.host;
  drop(slot);
  lock.unlock();
  if (out && what_ == Work::Compress) {
    const std::optional<SourceSnapshot> current = now ? now : regularFile(host);
    if (!current || *current != seen) out.reset();  // changed since: made again from it now
  }
  return out;
}

void CompressionAhead::giveBack(std::vector<std::uint8_t> bytes) {
  if (bytes.capacity() == 0) return;  // most files: nothing to lock for
  std::lock_guard lock(mutex_);
  keepSpare(std::move(bytes));
}

std::uint64_t CompressionAhead::peakHeld() {
  std::lock_guard lock(mutex_);
  return window_.peak();
}

std::size_t CompressionAhead::made() {
  std::lock_guard lock(mutex_);
  return made_;
}

}  // namespace pavek
