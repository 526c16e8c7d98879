#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/compression_ahead.h"
#include "engine/desarchive.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// What the forms read ahead may hold in all, read or expanded; one larger form passes alone.
constexpr std::uint64_t kAheadBudget = 24 << 20;
// More forms than this are not worth holding: the workers are far ahead already.
constexpr std::size_t kMostFormsAhead = 256;
// A form is expanded into memory ahead of its turn only up to this length.
constexpr std::uint64_t kKeepExpandedUpTo = 8 << 20;
// An order-0 code takes a bit at least for each byte.
constexpr std::uint64_t kMostBytesPerStoredByte = 8;

bool byPlace(const std::pair<Locator, std::size_t>& a, const std::pair<Locator, std::size_t>& b) {
  if (a.first.volume != b.first.volume) return a.first.volume < b.first.volume;
  if (a.first.offset != b.first.offset) return a.first.offset < b.first.offset;
  return a.second < b.second;
}

}  // namespace

void Desarchive::planAhead(std::vector<PlannedForm> forms, bool testing) {
  if (ahead_) ahead_->clear();
  plan_.clear();
  planOrder_.clear();
  planNext_ = 0;
  planTesting_ = testing;
  const unsigned threads =
      options_.threads == 0 ? CompressionAhead::defaultThreads() : options_.threads;
  // Raw forms alone are read and written at their turns: reading them ahead gains nothing.
  const bool expands = std::any_of(forms.begin(), forms.end(), [](const PlannedForm& form) {
    return form.locator.method == static_cast<std::uint8_t>(Method::Compressed);
  });
  if (threads < 2 || !expands) {
    ahead_.reset();
    return;
  }
  plan_ = std::move(forms);
  planOrder_.reserve(plan_.size());
  for (std::size_t i = 0; i < plan_.size(); ++i) planOrder_.emplace_back(plan_[i].locator, i);
  std::sort(planOrder_.begin(), planOrder_.end(), byPlace);
  aheadScrambler_ = scrambler_;
  if (!ahead_ || aheadThreads_ != threads) {
    ahead_.reset();
    ahead_ = std::make_unique<ExpansionAhead>(threads, kAheadBudget);
    aheadThreads_ = threads;
  }
}

std::shared_ptr<FormAhead> Desarchive::takeAhead(const Locator& locator, const Target& target) {
  // The catalogue and the bytes wanted in memory are read as they always are.
  if (!ahead_ || target.catalogue || target.memory != nullptr) return nullptr;
  if (!ahead_->holds(locator)) {
    // Not read ahead: the plan's next form, read at its turn, or one further on (the ones
    // before it were left out), or no form of the plan. Reading ahead goes on after it.
    auto at = std::lower_bound(planOrder_.begin(), planOrder_.end(),
                               std::pair<Locator, std::size_t>{locator, planNext_}, byPlace);
    for (; at != planOrder_.end() && at->first.volume == locator.volume &&
           at->first.offset == locator.offset;
         ++at) {
      if (at->first == locator) {
        ahead_->clear();
        planNext_ = at->second + 1;
        break;
      }
    }
    return nullptr;
  }
  // Forms read ahead for entries that were left out go.
  for (;;) {
    std::shared_ptr<FormAhead> form = ahead_->takeOldest();
    if (form->locator != locator) continue;
    // A test's forms were only counted: a restore reads its form again.
    const bool writes = !target.file.empty();
    if (writes && form->work == FormAhead::Work::Count) return nullptr;
    return form;
  }
}

void Desarchive::readAhead() {
  if (!ahead_) return;
  while (planNext_ < plan_.size() && !abortSet() && ahead_->size() < kMostFormsAhead) {
    const PlannedForm& next = plan_[planNext_];
    const Locator& locator = next.locator;
    const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
    const bool compressed = locator.method == static_cast<std::uint8_t>(Method::Compressed);
    // Any other form is read at its turn, and reading ahead goes on after it.
    if ((!raw && !compressed) || locator.storedLength > kFormInMemoryUpTo) return;
    auto form = std::make_shared<FormAhead>();
    form->locator = locator;
    form->reserved = locator.storedLength;
    if (raw) {
      form->work = FormAhead::Work::Check;
    } else if (planTesting_) {
      form->work = FormAhead::Work::Count;
    } else {
      // The length the entry gives is the one a sound form expands to; without one, the most
      // a stream of this length can make.
      const std::uint64_t most = kMostBytesPerStoredByte * locator.storedLength;
      const std::uint64_t expected =
          origin_ == 'P' ? std::min(next.length, most) : std::min(most, kKeepExpandedUpTo);
      if (expected <= kKeepExpandedUpTo) {
        form->work = FormAhead::Work::Expand;
        form->keepUpTo = expected;
        form->reserved += expected;
      } else {
        form->work = FormAhead::Work::None;
      }
    }
    if (!ahead_->room(form->reserved)) return;
    form->stored.reset(new (std::nothrow)
                           std::uint8_t[std::max<std::uint32_t>(locator.storedLength, 1)]);
    // Not in the open volume, split across disks, or not readable now: read at its turn.
    if (!form->stored || !volumes_.readAhead(locator, form->stored.get(), aheadScrambler_)) return;
    if (form->work == FormAhead::Work::Expand) {
      // The room for the bytes is made here, on the reader's thread, which frees them: made on
      // the workers' threads, freed memory piled up in each worker's arena (a restore with 8
      // workers peaked at 75 MB).
      try {
        form->expanded.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
            form->keepUpTo,
            ExpansionAhead::kRoomPerStoredByte * std::uint64_t{locator.storedLength})));
      } catch (const std::bad_alloc&) {
        return;
      }
    }
    ahead_->add(std::move(form));
    ++planNext_;
  }
}

EntryFailure Desarchive::useAhead(FormAhead& form, const Locator& locator, const Target& target,
                                  Outputs& out, std::uint64_t& length) {
  const bool writesFile = !target.file.empty();
  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  const EntryFailure read = volumes_.passAhead(locator);
  readAhead();
  if (read == EntryFailure::None) ahead_->waitFor(form, [this] { ui_.pumpMessages(); });
  auto writeOut = [&](const std::uint8_t* bytes, std::size_t n) {
    errno = 0;
    if (out.final.write(bytes, n) == n && out.final.flush()) return true;
    writeErrno_ = errno;
    return false;
  };
  if (raw || read != EntryFailure::None) {
    EntryFailure copy = read;
    if (copy == EntryFailure::None && writesFile &&
        !writeOut(form.stored.get(), locator.storedLength)) {
      copy = EntryFailure::WriteFailed;
    }
    if (copy == EntryFailure::None && target.crc && form.crc != *target.crc) {
      copy = EntryFailure::Damaged;
    }
    window_->blankLine(1);
    window_->repaintNow();
    if (copy != EntryFailure::None) out.discardAll();
    return copy;
  }
  window_->blankLine(1);
  window_->repaintNow();
  // Too much to expand into memory: expanded here from the form read, as at its turn.
  if (form.work == FormAhead::Work::None || form.tooLarge) {
    return expand(locator, target, form.stored.get(), out, length);
  }
  window_->setLine(1, 14, 28, tx("Décompression  ..."));
  window_->repaintNow();
  EntryFailure expansion = form.expansionFailed ? EntryFailure::Damaged : EntryFailure::None;
  if (expansion == EntryFailure::None && writesFile &&
      !writeOut(form.expanded.data(), form.expanded.size())) {
    expansion = noRoomLeft(writeErrno_) ? EntryFailure::WriteFailed : EntryFailure::Damaged;
  }
  if (expansion == EntryFailure::None && target.crc && form.crc != *target.crc) {
    expansion = EntryFailure::Damaged;
  }
  if (expansion == EntryFailure::None) length = form.length;
  window_->blankLine(1);
  window_->repaintNow();
  if (expansion != EntryFailure::None) out.final.discard();
  return expansion;
}

}  // namespace pavek
