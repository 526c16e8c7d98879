#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "platform/durability.h"
#include "platform/file_handle.h"

namespace pavek {

// The volume file being written: a buffered stream that knows its own length, the length that
// is known to have reached the file system, and how to cut itself back to it after a failure.
// It keeps its own buffer: a large piece goes to the file system in one call with what is
// buffered before it, never copied into the buffer first.
class VolumeFile {
 public:
  VolumeFile() = default;
  ~VolumeFile();
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;

  // Creates (truncating) the file for reading and writing; false when it cannot be created.
  bool create(const std::string& path);
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return path_; }
  // Bytes written so far, the current position.
  std::uint64_t length() const { return length_; }

  // Appends n bytes; false when the stream refused them.
  bool write(const std::uint8_t* bytes, std::size_t n);
  // Appends the last n bytes of a stored form and hands them to the file system at once with
  // what is buffered, without copying them; the call before hand-overs is not made (the
  // form's record follows at once). crc, when given, is the CRC-32 of these bytes, which the
  // volume's then takes without a pass over them. False on a write error.
  bool writeFormEnd(const std::uint8_t* bytes, std::size_t n,
                    std::optional<std::uint32_t> crc = std::nullopt);
  // Hands the buffered bytes to the file system; false on a write error. With formEnd (the
  // last bytes of a stored form, whose record follows at once) the call before is not made.
  bool flush(bool formEnd = false);
  // Called before buffered bytes are handed to the file system (other than by a form's end):
  // what must be on the file system before them (the record that a file's writing began) is
  // handed over there.
  void beforeHandOver(std::function<void()> call) { beforeHandOver_ = std::move(call); }
  // The CRC-32 of the bytes written so far, so that the volume can be known again later.
  std::uint32_t crc() const { return crc_.value(); }
  // After a successful flush: everything written so far is to be kept.
  void keepAll() {
    kept_ = length_;
    keptCrc_ = crc_;
  }
  // After a failure: cuts the file back to what was last kept.
  void cutBack();
  // Flushes the file and its directory to the medium, then closes it. False when any of it
  // failed (the file is closed all the same).
  bool close() { return close({}, nullptr); }
  // The same, with other syncs made at the same time as the file's and its directory's; their
  // answers, in order, go to alongsideOk.
  bool close(const std::vector<SyncJob>& alongside, std::vector<bool>* alongsideOk);
  // Ends the volume without its syncs, which the caller makes later (while the next volume is
  // written): the buffered bytes are handed to the file system and the open file is given to
  // out. False when the bytes could not be handed over (out is given the file all the same).
  bool endLater(FileHandle& out);

 private:
  // Writes the buffer, then n more bytes from elsewhere, in one call when it can.
  bool handOver(const std::uint8_t* more, std::size_t n, bool callFirst);
  // Starts writeback of what reached the file system since the last start, every step.
  void startWriteback();

  FileHandle file_;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  std::function<void()> beforeHandOver_;
  std::uint64_t length_ = 0;
  std::uint64_t kept_ = 0;
  std::uint64_t writebackFrom_ = 0;
  Crc32 crc_;
  Crc32 keptCrc_;
};

}  // namespace pavek
