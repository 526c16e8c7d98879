#include "platform/mapped_buffers.h"

#include <malloc.h>

#include <mutex>

namespace pavek {

void KeepLargeBuffersMapped() {
  static std::once_flag once;
  // A fixed threshold also stops the allocator from moving it later. The memory an arena keeps
  // free at its top is brought back too: a large buffer freed before may have raised that.
  std::call_once(once, [] {
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 2 << 20);
  });
}

}  // namespace pavek
