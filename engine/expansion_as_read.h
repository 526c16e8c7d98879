#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/entry_failure.h"

namespace pavek {

class FileHandle;
class SetVolumes;

// A stored form too large for memory, expanded on a worker thread while the next pieces of
// it are read from the volumes on the caller's (where the disks are asked for). Reading
// that may need another disk waits until the codec asks for those bytes, so the requests
// come when they would without the worker.
struct ExpansionAsRead {
  EntryFailure copy = EntryFailure::None;  // why the form could not be read, if it could not
  bool codecFailed = false;                // the stream did not expand (or not be written)
  int codecErrno = 0;                      // errno when the codec failed
  std::uint64_t expanded = 0;              // bytes made, when into is nullptr

  // Expands the storedLength bytes of the form at the volumes' position into into (nowhere
  // when nullptr), each expanded block seen by bytes on the worker; pump runs on the
  // caller's thread while it waits. What follows the stream's end is read as well.
  static ExpansionAsRead run(SetVolumes& volumes, std::uint32_t storedLength, FileHandle* into,
                             std::function<void(std::span<const std::uint8_t>)> bytes,
                             const std::function<void()>& pump);
};

}  // namespace pavek
