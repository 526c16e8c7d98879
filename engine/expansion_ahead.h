#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/set_format.h"

namespace pavek {

// A stored form read into memory before its turn, and what a worker made of it.
struct FormAhead {
  enum class Work {
    None,    // only read: it is expanded at its turn (it may expand to too much for memory)
    Check,   // the checksum of the stored bytes (a raw form)
    Count,   // expanded, the bytes only counted and checksummed (a test)
    Expand,  // expanded into `expanded`, at most `keepUpTo` bytes
  };

  Locator locator;
  std::unique_ptr<std::uint8_t[]> stored;  // the form's bytes, unscrambled
  Work work = Work::Check;
  std::uint64_t keepUpTo = 0;
  std::uint64_t reserved = 0;  // bytes of the budget it holds

  // Made by the worker, read once ready.
  bool expansionFailed = false;  // the stream did not expand
  bool tooLarge = false;         // it expands to more than keepUpTo: nothing was kept
  std::vector<std::uint8_t> expanded;
  std::uint64_t length = 0;  // of the form's own bytes (expanded, when compressed)
  std::uint32_t crc = 0;     // of the same bytes

  // Kept by the ExpansionAhead holding the form, under its lock.
  bool started = false;
  bool ready = false;
  bool awaited = false;  // the reader waits for it
};

// Works on the stored forms read ahead of their turn on worker threads, oldest first, and
// hands them back in the order they were added. Checking a raw form is left to its turn: it
// costs less than handing it over. The forms held, read or made, stay within a
// byte budget that the reader keeps by asking room() before it reads the next one.
class ExpansionAhead {
 public:
  ExpansionAhead(unsigned workers, std::uint64_t budget);
  ~ExpansionAhead();
  ExpansionAhead(const ExpansionAhead&) = delete;
  ExpansionAhead& operator=(const ExpansionAhead&) = delete;

  // Whether a form reserving `bytes` may be added now: within the budget, or alone.
  bool room(std::uint64_t bytes) const;
  std::size_t size() const;
  void add(std::shared_ptr<FormAhead> form);
  // Whether a form of that locator is held.
  bool holds(const Locator& locator) const;
  // Takes the oldest form out (its work may not be done yet: see waitFor); nullptr when none
  // is held.
  std::shared_ptr<FormAhead> takeOldest();
  void clear();
  // Returns once the work of a form taken out is done, by its worker or, when none had
  // begun it, here; pump is called while it waits.
  void waitFor(FormAhead& form, const std::function<void()>& pump);

  // The work of one form, on whatever thread.
  static void workOn(FormAhead& form);
  // The room made for a form's bytes at most, per stored byte.
  static constexpr std::uint64_t kRoomPerStoredByte = 8;

 private:
  void work();

  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable toWork_;  // a form to work on, or closing
  std::condition_variable done_;    // a form awaited is ready
  std::deque<std::shared_ptr<FormAhead>> held_;
  std::deque<std::shared_ptr<FormAhead>> queued_;  // for the workers, oldest first
  unsigned idle_ = 0;
  std::uint64_t reserved_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace pavek
