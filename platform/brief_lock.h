#pragma once

#include <mutex>

namespace pavek {

// A lock for critical sections of a few hundred nanoseconds shared by several busy threads: a
// thread that finds it taken tries again for a while before it sleeps. Sleeping on a plain
// mutex there costs the sleeper a wake-up (tens of microseconds in a virtual machine) and the
// holder a system call to give it, for a wait that would have lasted a fraction of one.
// Meets BasicLockable and Lockable (std::condition_variable_any waits on it).
class BriefLock {
 public:
  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

}  // namespace pavek
