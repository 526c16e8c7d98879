/*
 * Treats the data runs of a sparse file as one continuous range of stored bytes and moves bytes
 * between that range and the file. The run list comes from seeking over the holes; reading and
 * writing then share one helper that turns a stored range into file offsets. Both pass explicit
 * offsets, so neither depends on the descriptor's position.
 */
#include "engine/data_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pavek {

// An empty file or one that is all hole gives an empty list, not nullopt. Success leaves the
// descriptor's offset at 0.
std::optional<std::vector<AttributeRow::Run>> DataRuns::find(int fd, std::uint64_t size) {
  std::vector<AttributeRow::Run> runs;
  off_t at = 0;
  const auto end = static_cast<off_t>(size);
  while (at < end) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      return std::nullopt;
    }
    if (data >= end) break;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0) return std::nullopt;
    // The file may have grown beyond size, so the last run is cut there.
    hole = std::min(hole, end);
    runs.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
    at = hole;
  }
  ::lseek(fd, 0, SEEK_SET);
  return runs;
}

std::uint64_t DataRuns::stored(const std::vector<AttributeRow::Run>& runs) {
  std::uint64_t total = 0;
  for (const auto& run : runs) total += run.length;
  return total;
}

namespace {

// Calls f(fileOffset, bufferOffset, length) for each part of stored bytes [from, from + n).
template <typename F>
bool eachPart(const std::vector<AttributeRow::Run>& runs, std::uint64_t from, std::size_t n, F f) {
  // With runs {0, 100} and {500, 50}, from = 80 and n = 40 give f(80, 0, 20), then f(500, 20, 20).
  std::uint64_t storedAt = 0;
  std::size_t done = 0;
  for (const auto& run : runs) {
    if (done == n) break;
    const std::uint64_t runEnd = storedAt + run.length;
    if (from + done < runEnd) {
      const std::uint64_t inRun = from + done - storedAt;
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(run.length - inRun, n - done));
      if (!f(run.offset + inRun, done, part)) return false;
      done += part;
    }
    storedAt = runEnd;
  }
  // False too when the runs end before n bytes.
  return done == n;
}

}  // namespace

std::size_t DataRuns::read(int fd, const std::vector<AttributeRow::Run>& runs, std::uint64_t from,
                           std::uint8_t* to, std::size_t n) {
  std::size_t got = 0;
  // The result is not needed: got also counts the bytes of a part that broke off.
  eachPart(runs, from, n, [&](std::uint64_t at, std::size_t into, std::size_t part) {
    while (part > 0) {
      const ssize_t r = ::pread(fd, to + into, part, static_cast<off_t>(at));
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
      into += static_cast<std::size_t>(r);
      at += static_cast<std::uint64_t>(r);
      part -= static_cast<std::size_t>(r);
    }
    return true;
  });
  return got;
}

bool DataRuns::write(int fd, const std::vector<AttributeRow::Run>& runs, std::uint64_t from,
                     const std::uint8_t* bytes, std::size_t n) {
  return eachPart(runs, from, n, [&](std::uint64_t at, std::size_t into, std::size_t part) {
    while (part > 0) {
      const ssize_t w = ::pwrite(fd, bytes + into, part, static_cast<off_t>(at));
      // Parts already written stay in the file.
      if (w <= 0) return false;
      into += static_cast<std::size_t>(w);
      at += static_cast<std::uint64_t>(w);
      part -= static_cast<std::size_t>(w);
    }
    return true;
  });
}

}  // namespace pavek
