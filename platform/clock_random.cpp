/*
 * Reads the wall clock in seconds and runs a linear congruential generator whose whole state is
 * one 32-bit word, so equal seeds give equal sequences.
 */
#include "platform/clock_random.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace pavek {

namespace {

std::uint32_t systemSeed() {
  std::uint32_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(ticks) ^ (static_cast<std::uint32_t>(::getpid()) << 16) ^
         static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

std::int64_t currentTime() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

ClockSeededRandom::ClockSeededRandom() : state_(systemSeed()) {}

int ClockSeededRandom::next() {
  // Unsigned arithmetic wraps modulo 2^32; from state 0 this gives 2531011, and next() returns
  // 2531011 >> 16 = 38.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7fff);
}

}  // namespace pavek
