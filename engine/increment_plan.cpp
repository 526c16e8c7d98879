/*
 * Keeps the state of the files a chain of sets leaves, and tells whether a file on disk still
 * matches it. Folding in a set takes its recorded deletions first, then its entries, then the
 * folders known only from attribute rows. Sets must be folded in from oldest to newest, because an
 * entry replaces the state an earlier set left under its name. The comparison goes from cheap to
 * costly: type, size, times and mode first, and the bytes only when a checksum is asked for.
 */
#include "engine/increment_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine/crc32.h"
#include "platform/quiet_open.h"

namespace pavek {

namespace {

std::optional<std::uint32_t> crcOf(const std::string& path) {
  // The path may have changed since the caller's lstat: O_NONBLOCK keeps the open from waiting on
  // a FIFO, and O_NOFOLLOW refuses a link.
  const int fd = QuietOpen::at(AT_FDCWD, path.c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Crc32 crc;
  std::vector<std::uint8_t> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A read error gives nullopt in the end, never the CRC of the part read so far.
    if (n < 0) ok = false;
    if (n <= 0) break;
    crc.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return crc.value();
}

// The CRC-32 of a file stored without its holes, as the set holds it: of the bytes in runs,
// laid end to end. nullopt when a byte outside them is not zero (the file changed there).
std::optional<std::uint32_t> crcOfRuns(const std::string& path,
                                       const std::vector<AttributeRow::Run>& runs) {
  const int fd = QuietOpen::at(AT_FDCWD, path.c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Crc32 crc;
  std::vector<std::uint8_t> buffer(256 * 1024);
  std::uint64_t at = 0;  // the file offset of buffer[0]
  // Moves only forward and is kept between reads, so runs must be in ascending order, and one may
  // span several buffers.
  std::size_t run = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    const std::uint64_t end = at + static_cast<std::uint64_t>(n);
    // Cuts the buffer into stretches lying wholly inside or wholly outside a run. With one run at
    // 4096 of length 4096 in a file of 12288 bytes, 0 to 4096 is checked for zeros, 4096 to 8192
    // goes into the CRC, and 8192 to 12288 is checked for zeros.
    for (std::uint64_t p = at; p < end && ok;) {
      while (run < runs.size() && runs[run].offset + runs[run].length <= p) ++run;
      const bool inRun = run < runs.size() && runs[run].offset <= p;
      const std::uint64_t stop = inRun ? std::min(end, runs[run].offset + runs[run].length)
                                       : std::min(end, run < runs.size() ? runs[run].offset : end);
      const std::uint8_t* from = buffer.data() + (p - at);
      const auto count = static_cast<std::size_t>(stop - p);
      if (inRun) {
        crc.update(from, count);
      } else {
        ok = std::all_of(from, from + count, [](std::uint8_t b) { return b == 0; });
      }
      p = stop;
    }
    if (!ok) break;
    at = end;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return crc.value();
}

// Sets written before the change time was kept have none: nothing to compare then.
bool sameChangeTime(const IncrementPlan::State& state, const struct stat& st) {
  if (!state.ctimeSeconds) return true;
  return st.st_ctim.tv_sec == *state.ctimeSeconds &&
         static_cast<std::uint32_t>(st.st_ctim.tv_nsec) == state.ctimeNanoseconds.value_or(0);
}

// The folders above an entry name, each under its name and a backslash.
void addFoldersAbove(IncrementPlan::Tree& tree, const std::string& name) {
  for (std::size_t cut = name.find('\\'); cut != std::string::npos;
       cut = name.find('\\', cut + 1)) {
    // try_emplace leaves a folder already in the tree as it is. "a\b\c" adds "a\" and "a\b\".
    tree.try_emplace(name.substr(0, cut + 1));
  }
}

void eraseWithWhatItHeld(IncrementPlan::Tree& tree, const std::string& name) {
  if (!IncrementPlan::isFolder(name)) {
    tree.erase(name);
    return;
  }
  // Names sharing a prefix are neighbours in the map, so the erasing starts at "dir\" and stops at
  // the first name without that prefix. The backslash keeps a sibling such as "dir2" out.
  auto it = tree.lower_bound(name);
  while (it != tree.end() && it->first.compare(0, name.size(), name) == 0) it = tree.erase(it);
}

// A FIFO or a device has no bytes: the same kind, device, mode and times make it unchanged.
bool sameSpecial(const IncrementPlan::State& state, const struct stat& st) {
  using Kind = AttributeRow::Kind;
  // The caller has let only FIFOs and devices through, so what is left is a block device.
  const Kind now = S_ISFIFO(st.st_mode)  ? Kind::Fifo
                   : S_ISCHR(st.st_mode) ? Kind::CharDevice
                                         : Kind::BlockDevice;
  // A state lacking any of these cannot vouch for the file, which then counts as changed.
  if (!state.kind || *state.kind != now || !state.mode || !state.mtimeNanoseconds) return false;
  const std::pair<std::uint32_t, std::uint32_t> device{
      static_cast<std::uint32_t>(major(st.st_rdev)), static_cast<std::uint32_t>(minor(st.st_rdev))};
  if (now != Kind::Fifo && state.device != device) return false;
  // 07777 keeps the permission, set-id and sticky bits and drops the file type.
  return (st.st_mode & 07777) == *state.mode && st.st_mtim.tv_sec == state.mtimeSeconds &&
         static_cast<std::uint32_t>(st.st_mtim.tv_nsec) == *state.mtimeNanoseconds &&
         sameChangeTime(state, st);
}

}  // namespace

void IncrementPlan::apply(Tree& tree, const OpenedSet& set,
                          const std::optional<IncrementRecord>& record) {
  // Deletions come before the entries, so a name both deleted and stored again by this set stays
  // in the tree.
  if (record) {
    for (const auto& name : record->deleted) eraseWithWhatItHeld(tree, name);
  }
  // A further name of a file has no bytes of its own, so no CRC: it takes the first name's.
  std::vector<std::pair<std::string, std::string>> furtherNames;  // name, first name
  for (const CatalogueEntry& e : set.entries()) {
    if (e.name == IncrementRecord::kName) continue;
    addFoldersAbove(tree, e.name);
    State state;
    state.crc = e.extra.crc32();
    if (const AttributeRow* row = set.rowOf(e)) {
      if (row->kind == AttributeRow::Kind::Directory) continue;
      state.kind = row->kind;
      state.size = row->size;
      // A further name of a file: its row has the inode's times and mode, the first name's
      // row its length.
      const AttributeRecord* attributes = set.attributes();
      // linkRow is read from the set, so it is checked against the number of rows before it is
      // used as an index.
      if (row->kind == AttributeRow::Kind::HardLink && attributes != nullptr &&
          row->linkRow < attributes->rows().size()) {
        const AttributeRow& first = attributes->rows()[row->linkRow];
        state.size = first.size;
        // The CRC is copied after the loop, when the first name has its state whatever the order
        // of the entries.
        furtherNames.emplace_back(e.name, OpenedSet::shownPath(first.path));
      }
      if (row->kind == AttributeRow::Kind::CharDevice ||
          row->kind == AttributeRow::Kind::BlockDevice) {
        state.device = {row->deviceMajor, row->deviceMinor};
      }
      state.runs = row->runs;
      state.mtimeSeconds = row->mtimeSeconds;
      state.mtimeNanoseconds = row->mtimeNanoseconds;
      state.mode = row->mode;
      if (row->kind == AttributeRow::Kind::Symlink) state.linkTarget = row->linkTarget;
      if (row->changeTime) {
        state.ctimeSeconds = row->changeTime->seconds;
        state.ctimeNanoseconds = row->changeTime->nanoseconds;
      }
    } else {
      // Without a row the kind, mode, nanoseconds and change time stay unset, and unchanged skips
      // those comparisons for a regular file.
      state.size = static_cast<std::uint32_t>(e.status.st_size);
      state.mtimeSeconds = e.status.st_mtime32;
    }
    tree[e.name] = std::move(state);
  }
  for (const auto& [name, firstName] : furtherNames) {
    const auto first = tree.find(firstName);
    // When the first name is not in the tree the CRC stays unset, and a comparison with checksum
    // then finds the file changed.
    if (first != tree.end()) tree[name].crc = first->second.crc;
  }
  // Folders, the empty ones among them, are rows of the record only.
  if (const AttributeRecord* attributes = set.attributes()) {
    for (const AttributeRow& row : attributes->rows()) {
      if (row.kind != AttributeRow::Kind::Directory || row.path.empty()) continue;
      const std::string name = OpenedSet::shownPath(row.path);
      addFoldersAbove(tree, name);
      tree.try_emplace(name + "\\");
    }
  }
}

// Doubt counts as changed: a failed lstat, readlink or read returns false, so the file is stored
// again.
bool IncrementPlan::unchanged(const State& state, const std::string& hostPath, bool checksum) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    if (!state.linkTarget) return false;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(hostPath.c_str(), target.data(), target.size());
    if (n < 0) return false;
    // readlink writes no terminating zero, so its count sets the length.
    target.resize(static_cast<std::size_t>(n));
    return target == *state.linkTarget && sameChangeTime(state, st);
  }
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return sameSpecial(state, st);
  }
  // Also refuses a regular file where the set held a link, and folders and sockets.
  if (state.linkTarget || !S_ISREG(st.st_mode)) return false;
  // A further name of a file is an ordinary file on disk, so both kinds fit.
  if (state.kind && *state.kind != AttributeRow::Kind::File &&
      *state.kind != AttributeRow::Kind::HardLink) {
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) != state.size) return false;
  if (st.st_mtim.tv_sec != state.mtimeSeconds) return false;
  if (state.mtimeNanoseconds &&
      static_cast<std::uint32_t>(st.st_mtim.tv_nsec) != *state.mtimeNanoseconds) {
    return false;
  }
  if (state.mode && (st.st_mode & 07777) != *state.mode) return false;
  if (!sameChangeTime(state, st)) return false;
  if (checksum) {
    if (!state.crc) return false;
    // For a file with runs the stored CRC covers only their bytes, so reading the whole file would
    // not match it.
    const auto crc = state.runs.empty() ? crcOf(hostPath) : crcOfRuns(hostPath, state.runs);
    if (!crc || *crc != *state.crc) return false;
  }
  return true;
}

}  // namespace pavek
