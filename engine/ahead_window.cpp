/*
 * Hands out file indices in rising order, up to ahead_ past the writer's position, and separately
 * counts the bytes held against a budget.
 */
#include "engine/ahead_window.h"

#include <algorithm>

namespace pavek {

AheadWindow::AheadWindow(std::size_t count, std::size_t ahead, std::uint64_t budget)
    : count_(count), ahead_(std::max<std::size_t>(ahead, 1)), budget_(budget) {}

void AheadWindow::writerTakes(std::size_t index) {
  taken_ = std::max(taken_, std::min(index + 1, count_));
  // Files the writer went past unbegun are not begun after it.
  next_ = std::max(next_, taken_);
}

std::optional<std::size_t> AheadWindow::begin() {
  if (room() == 0) return std::nullopt;
  return next_++;
}

std::size_t AheadWindow::room() const {
  if (next_ >= count_) return 0;
  // With ahead_ 4, next_ 5 and taken_ 2, three are begun and at most one more may be.
  const std::size_t begun = next_ - taken_;
  return std::min(ahead_ - std::min(ahead_, begun), count_ - next_);
}

bool AheadWindow::admit(std::uint64_t bytes) {
  // Comparing with what is left of the budget avoids an overflow in held_ + bytes.
  if (held_ != 0 && bytes > budget_ - std::min(budget_, held_)) return false;
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return true;
}

void AheadWindow::release(std::uint64_t bytes) {
  held_ -= std::min(held_, bytes);
}

}  // namespace pavek
