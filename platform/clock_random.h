#pragma once

#include <cstdint>

namespace pavek {

// Seconds since 1970-01-01 00:00:00.
std::int64_t currentTime();

// A pseudo-random generator seeded from the clock, giving values 0 to 32767.
class ClockSeededRandom {
 public:
  ClockSeededRandom();  // seeded with the current time
  explicit ClockSeededRandom(std::uint32_t seed) : state_(seed) {}
  int next();

 private:
  std::uint32_t state_;
};

}  // namespace pavek
