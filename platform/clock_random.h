#pragma once

#include <cstdint>

namespace pavek {

// Seconds since 1970-01-01 00:00:00.
std::int64_t currentTime();

// A pseudo-random generator giving values 0 to 32767.
class ClockSeededRandom {
 public:
  // Seeded from the system's random source (the clock and the process only where there is
  // none), so that two sets begun in the same second get different identifiers.
  ClockSeededRandom();
  explicit ClockSeededRandom(std::uint32_t seed) : state_(seed) {}
  int next();

 private:
  std::uint32_t state_;
};

}  // namespace pavek
