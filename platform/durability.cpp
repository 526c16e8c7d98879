#include "platform/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/unique_fd.h"

namespace pavek {

namespace {

struct Seam {
  std::atomic<bool> countOnly{false};
  std::atomic<std::uint64_t> counted{0};
  std::mutex mutex;
  SyncRecorder recorder;
  SyncFailer fails;
};

Seam& seam() {
  static Seam* s = [] {
    auto* made = new Seam;
    const char* mode = std::getenv("PAVEK_TEST_SYNCS");
    made->countOnly = mode != nullptr && std::strcmp(mode, "count") == 0;
    return made;
  }();
  return *s;
}

// Makes one sync: for real (told to a recorder if one is set), or only counted.
template <typename Real>
bool makeSync(SyncKind kind, std::string_view path, Real real) {
  Seam& s = seam();
  ++s.counted;
  std::unique_lock lock(s.mutex);
  if (s.fails && s.fails(kind, std::string(path))) return false;
  if (s.recorder) {
    const bool ok = real();
    s.recorder(kind, std::string(path));
    return ok;
  }
  lock.unlock();
  if (s.countOnly) return true;
  return real();
}

bool syncOpened(const std::string& path, int flags, int (*how)(int)) {
  const UniqueFd fd(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC));
  return fd && how(fd.get()) == 0;
}

}  // namespace

bool syncFileData(int fd, std::string_view path) {
  return makeSync(SyncKind::FileData, path, [fd] { return ::fdatasync(fd) == 0; });
}

bool syncDirectory(std::string_view hostDirectory) {
  const std::string dir(hostDirectory.empty() ? "." : hostDirectory);
  return makeSync(SyncKind::Directory, dir,
                  [&dir] { return syncOpened(dir, O_DIRECTORY, ::fsync); });
}

bool syncDirectoryOf(std::string_view hostPath) {
  const std::size_t cut = hostPath.rfind('/');
  if (cut == std::string_view::npos) return syncDirectory(".");
  return syncDirectory(cut == 0 ? std::string_view("/") : hostPath.substr(0, cut));
}

bool syncFileSystem(std::string_view hostDirectory) {
  const std::string dir(hostDirectory);
  return makeSync(SyncKind::FileSystem, dir, [&dir] {
    return syncOpened(dir, O_DIRECTORY, [](int fd) { return ::syncfs(fd); });
  });
}

void countSyncsOnly(bool on) {
  seam().countOnly = on;
}

std::uint64_t syncsCounted() {
  return seam().counted;
}

void recordSyncs(SyncRecorder recorder) {
  Seam& s = seam();
  std::lock_guard lock(s.mutex);
  s.recorder = std::move(recorder);
}

void failSyncs(SyncFailer fails) {
  Seam& s = seam();
  std::lock_guard lock(s.mutex);
  s.fails = std::move(fails);
}

}  // namespace pavek
