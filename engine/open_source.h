#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/source_snapshot.h"
#include "platform/file_status.h"
#include "platform/unique_fd.h"

namespace pavek {

// A regular file of the backup's, opened once for the whole of its storing: its status comes
// from the open descriptor (so it is never looked up by its path again), and its bytes are
// read in large pieces into a buffer the writer lends, from the start again when asked.
// Or a file read whole already, by a worker: its bytes, CRC and status as they were read.
class OpenSource {
 public:
  // Opens the file at a DOS or host path; nullopt when it cannot be opened or is not a
  // regular file (those go the general way, which tells why).
  static std::optional<OpenSource> open(std::string_view dosPath, std::span<std::uint8_t> buffer);
  // bytes were read between two looks at the file that both gave status.
  static OpenSource inMemory(std::vector<std::uint8_t> bytes, const struct stat& status,
                             std::uint32_t crc, char driveLetter);
  // The same, for the file of that DOS path known as name in the open directory, never
  // through a link.
  static std::optional<OpenSource> openAt(int directory, const std::string& name,
                                          std::string_view dosPath, std::span<std::uint8_t> buffer);

  const struct stat& status() const { return status_; }
  FileStatus fileStatus() const { return fileStatusOf(status_, driveLetter_); }
  SourceSnapshot snapshot() const { return SourceSnapshot::from(status_); }
  // Reads the status again from the descriptor; false when it cannot be read. A file read
  // whole keeps the status its bytes were read under.
  bool restat();
  // The CRC-32 of the whole file when it was read whole already.
  std::optional<std::uint32_t> knownCrc() const { return crc_; }
  // The bytes of a file read whole; nullopt when it is read from its descriptor.
  std::optional<std::span<const std::uint8_t>> wholeBytes() const {
    if (fd_) return std::nullopt;
    return std::span<const std::uint8_t>(memory_);
  }
  // The memory of a file read whole, given up (empty otherwise).
  std::vector<std::uint8_t> takeMemory() { return std::move(memory_); }

  // Reads the next bytes into `to`, at most n; fewer only at the file's end or on an error.
  std::size_t read(std::uint8_t* to, std::size_t n);
  // The next read starts at the file's first byte.
  void rewind();

 private:
  OpenSource(UniqueFd fd, const struct stat& status, char driveLetter,
             std::span<std::uint8_t> buffer)
      : fd_(std::move(fd)), status_(status), driveLetter_(driveLetter), buffer_(buffer) {}

  UniqueFd fd_;
  struct stat status_ {};
  char driveLetter_ = 0;
  std::span<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;  // of the buffer's first byte in the file
  std::size_t at_ = 0;        // the next byte to hand out, in the buffer
  std::size_t filled_ = 0;    // bytes in the buffer
  bool ended_ = false;
  std::vector<std::uint8_t> memory_;  // the whole file, when read already
  std::optional<std::uint32_t> crc_;
};

}  // namespace pavek
