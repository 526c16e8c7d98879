#include "platform/brief_lock.h"

namespace pavek {

namespace {

// About 20 to 100 microseconds of trying, by the processor's pause: longer than any section
// held under the lock, shorter than a time slice of a holder the system stopped.
constexpr int kTries = 1000;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void BriefLock::lock() {
  for (int i = 0; i < kTries; ++i) {
    if (mutex_.try_lock()) return;
    relax();
  }
  mutex_.lock();
}

}  // namespace pavek
