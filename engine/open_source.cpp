/*
 * Hands out a file's bytes in order, either from an open descriptor through the lent buffer or
 * from memory filled beforehand. Whether fd_ holds a descriptor decides between the two in read
 * and restat. rewind resets the shared position, so the same source can be read more than once.
 */
#include "engine/open_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_path.h"
#include "platform/quiet_open.h"

namespace pavek {

std::optional<OpenSource> OpenSource::open(std::string_view dosPath,
                                           std::span<std::uint8_t> buffer) {
  UniqueFd fd;
  // Without blocking on a FIFO or a device, which are never read here; on a regular file the
  // flag changes nothing.
  DosPath::lookAt(dosPath, [&](const std::string& p) {
    fd.reset(QuietOpen::at(AT_FDCWD, p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return static_cast<bool>(fd);
  });
  struct stat st {};
  // The type is checked on the open descriptor, so status and bytes belong to the same file. An
  // empty buffer is refused because a pread of no bytes returns 0, which read takes for the end.
  if (!fd || buffer.empty() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return OpenSource(std::move(fd), st, DosPath::driveLetter(dosPath), buffer);
}

OpenSource OpenSource::inMemory(std::vector<std::uint8_t> bytes, const struct stat& status,
                                std::uint32_t crc, char driveLetter) {
  OpenSource source(UniqueFd(), status, driveLetter, {});
  source.memory_ = std::move(bytes);
  source.crc_ = crc;
  return source;
}

std::optional<OpenSource> OpenSource::openAt(int directory, const std::string& name,
                                             std::string_view dosPath,
                                             std::span<std::uint8_t> buffer) {
  // O_NOFOLLOW makes the open fail when name itself is a link. dosPath serves only for the drive
  // letter.
  UniqueFd fd(QuietOpen::at(directory, name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || buffer.empty() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return OpenSource(std::move(fd), st, DosPath::driveLetter(dosPath), buffer);
}

bool OpenSource::restat() {
  if (!fd_) return true;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return false;
  // Replaced only after fstat succeeded, so a failure keeps the former status.
  status_ = st;
  return true;
}

void OpenSource::rewind() {
  // Read afresh: the file may have changed since.
  offset_ = 0;
  at_ = 0;
  filled_ = 0;
  ended_ = false;
}

std::size_t OpenSource::read(std::uint8_t* to, std::size_t n) {
  if (!fd_) {
    // The inner min keeps the subtraction from wrapping. With 10 bytes in memory and offset_ 8, a
    // request for 5 gives 2, and the next gives 0.
    n = std::min<std::size_t>(n, memory_.size() - std::min<std::size_t>(memory_.size(), offset_));
    if (n != 0) std::memcpy(to, memory_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  std::size_t done = 0;
  while (done < n) {
    if (at_ == filled_) {
      if (ended_) break;
      // The used-up buffer is stepped over whole: after 4096 bytes filled at offset 0, the next
      // pread starts at 4096.
      offset_ += filled_;
      at_ = 0;
      filled_ = 0;
      ssize_t got = 0;
      do {
        got = ::pread(fd_.get(), buffer_.data(), buffer_.size(), static_cast<off_t>(offset_));
      } while (got < 0 && errno == EINTR);
      // An error ends the reading as the file's end does, and ended_ holds until rewind, so later
      // calls do not try again.
      if (got <= 0) {
        ended_ = true;
        break;
      }
      filled_ = static_cast<std::size_t>(got);
    }
    const std::size_t piece = std::min(n - done, filled_ - at_);
    std::memcpy(to + done, buffer_.data() + at_, piece);
    at_ += piece;
    done += piece;
  }
  return done;
}

}  // namespace pavek
