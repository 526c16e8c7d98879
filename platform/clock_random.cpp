#include "platform/clock_random.h"

#include <ctime>

namespace pavek {

std::int64_t currentTime() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

ClockSeededRandom::ClockSeededRandom() : state_(static_cast<std::uint32_t>(currentTime())) {}

int ClockSeededRandom::next() {
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7fff);
}

}  // namespace pavek
