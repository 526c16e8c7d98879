#include "engine/expansion_ahead.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>

#include "codec/huffman_codec.h"
#include "engine/crc32.h"

namespace pavek {

namespace {

constexpr std::size_t kFormsPerWake = 16;

}  // namespace

ExpansionAhead::ExpansionAhead(unsigned workers, std::uint64_t budget) : budget_(budget) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

ExpansionAhead::~ExpansionAhead() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    held_.clear();
    queued_.clear();
  }
  toWork_.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool ExpansionAhead::room(std::uint64_t bytes) const {
  std::lock_guard lock(mutex_);
  return held_.empty() || reserved_ + bytes <= budget_;
}

std::size_t ExpansionAhead::size() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

void ExpansionAhead::add(std::shared_ptr<FormAhead> form) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    reserved_ += form->reserved;
    if (form->work == FormAhead::Work::Count || form->work == FormAhead::Work::Expand) {
      queued_.push_back(form);
      // Waking a worker costs the reader more than a small form's work: a worker is woken
      // once a few forms wait for it.
      wake = idle_ > 0 && queued_.size() % kFormsPerWake == 0;
    }
    held_.push_back(std::move(form));
  }
  if (wake) toWork_.notify_one();
}

bool ExpansionAhead::holds(const Locator& locator) const {
  std::lock_guard lock(mutex_);
  return std::any_of(held_.begin(), held_.end(),
                     [&locator](const auto& form) { return form->locator == locator; });
}

std::shared_ptr<FormAhead> ExpansionAhead::takeOldest() {
  std::lock_guard lock(mutex_);
  if (held_.empty()) return nullptr;
  std::shared_ptr<FormAhead> form = std::move(held_.front());
  held_.pop_front();
  reserved_ -= form->reserved;
  return form;
}

void ExpansionAhead::waitFor(FormAhead& form, const std::function<void()>& pump) {
  std::unique_lock lock(mutex_);
  if (!form.started) {
    form.started = true;
    lock.unlock();
    workOn(form);
    lock.lock();
    form.ready = true;
    return;
  }
  form.awaited = true;
  while (!form.ready) {
    // A stop asked meanwhile is seen after the entry, as for a form expanded on this thread.
    if (done_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout && pump) {
      lock.unlock();
      pump();
      lock.lock();
    }
  }
}

void ExpansionAhead::clear() {
  std::lock_guard lock(mutex_);
  held_.clear();
  queued_.clear();
  reserved_ = 0;
}

void ExpansionAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queued_.empty()) {
      if (closing_) return;
      ++idle_;
      toWork_.wait(lock);
      --idle_;
      continue;
    }
    const std::shared_ptr<FormAhead> form = std::move(queued_.front());
    queued_.pop_front();
    if (form->started) continue;  // its turn came first
    form->started = true;
    lock.unlock();
    workOn(*form);
    lock.lock();
    form->ready = true;
    if (form->awaited) done_.notify_all();
  }
}

void ExpansionAhead::workOn(FormAhead& form) {
  if (form.work == FormAhead::Work::None) return;
  const std::span<const std::uint8_t> stored(form.stored.get(), form.locator.storedLength);
  Crc32 crc;
  if (form.work == FormAhead::Work::Check) {
    crc.update(stored);
    form.length = stored.size();
    form.crc = crc.value();
    return;
  }
  // Past keepUpTo the codec is stopped through its abort flag, set on this thread.
  std::uint16_t tooLarge = 0;
  CodecHooks hooks;
  const bool keep = form.work == FormAhead::Work::Expand;
  if (keep) {
    // Room for what the entry's length says, or for a few times the stream (made by the reader
    // already, as a rule).
    form.expanded.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
        form.keepUpTo, kRoomPerStoredByte * static_cast<std::uint64_t>(stored.size()))));
    hooks.abortFlag = &tooLarge;
  }
  hooks.bytes = [&](std::span<const std::uint8_t> bytes) {
    crc.update(bytes);
    if (!keep || tooLarge != 0) return;
    if (form.expanded.size() + bytes.size() > form.keepUpTo) {
      tooLarge = 1;
      return;
    }
    form.expanded.insert(form.expanded.end(), bytes.begin(), bytes.end());
  };
  try {
    std::uint64_t length = 0;
    if (ExpandMemoryToNothing(stored, length, hooks) == CodecResult::Stopped || tooLarge != 0) {
      form.tooLarge = true;
      form.expanded = {};
      return;
    }
    form.length = length;
    form.crc = crc.value();
  } catch (const std::exception&) {
    form.expansionFailed = true;
    form.expanded = {};
  }
}

}  // namespace pavek
