/*
 * Sends each flush to the medium through one process-wide state, where it is counted, may be
 * refused by a failer, and is then made or only counted. A single sync goes through makeSync with
 * its real call passed in as a lambda. A round goes through syncTogether, which asks the failer
 * about all jobs first, runs the remaining ones through a task runner and tells the recorder last,
 * in job order. A set recorder outweighs counting only: syncs are then real.
 */
#include "platform/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

// Made on first use and never deleted, so a sync made while static objects are being destroyed
// still finds it. The environment is read this once.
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
  // Held through the recorder's branch, so syncs are told in the order they were made. The failer
  // and recorder run under this mutex and must not make syncs themselves.
  std::unique_lock lock(s.mutex);
  if (s.fails && s.fails(kind, std::string(path))) return false;
  if (s.recorder) {
    const bool ok = real();
    s.recorder(kind, std::string(path));
    return ok;
  }
  // Real syncs can be slow; without the lock, those of several threads overlap.
  lock.unlock();
  if (s.countOnly) return true;
  return real();
}

bool syncOpened(const std::string& path, int flags, int (*how)(int)) {
  const UniqueFd fd(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC));
  return fd && how(fd.get()) == 0;
}

bool makeJob(const SyncJob& job) {
  switch (job.kind) {
    case SyncKind::FileData:
      return ::fdatasync(job.fd) == 0;
    case SyncKind::Directory:
      return syncOpened(job.path, O_DIRECTORY, ::fsync);
    case SyncKind::FileSystem:
      return syncOpened(job.path, O_DIRECTORY, [](int fd) { return ::syncfs(fd); });
  }
  return false;
}

// Runs each task on a thread of its own (the first on this one) and returns once all have.
void runOnNewThreads(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < tasks.size(); ++i) {
    try {
      threads.emplace_back(tasks[i]);
    } catch (const std::system_error&) {
      tasks[i]();  // no thread to be had: made here, in turn
    }
  }
  // Run last, since the other tasks would otherwise not start until it is done. A single task
  // needs no thread.
  if (!tasks.empty()) tasks[0]();
  for (auto& t : threads) t.join();
}

}  // namespace

std::vector<bool> syncTogether(const std::vector<SyncJob>& jobs, const TaskRunner& run) {
  Seam& s = seam();
  s.counted += jobs.size();
  std::vector<bool> ok(jobs.size(), true);
  std::vector<bool> made(jobs.size(), true);
  bool real = true;
  bool recorded = false;
  {
    // recorded and real are settled once here, so the whole round follows one choice even if a
    // setter is called meanwhile.
    const std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (s.fails && s.fails(jobs[i].kind, jobs[i].path)) made[i] = ok[i] = false;
    }
    recorded = static_cast<bool>(s.recorder);
    real = recorded || !s.countOnly;
  }
  if (real) {
    // vector<bool> packs its bits: each task writes a byte of its own.
    // Writeback of every file is started first, so that the blocks they are given belong to
    // one transaction of a journalling file system, which the syncs then wait for together.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (made[i] && jobs[i].kind == SyncKind::FileData) {
        ::sync_file_range(jobs[i].fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      }
    }
    std::vector<char> answers(jobs.size(), 1);
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      // i is copied because the loop changes it; the rest is by reference, so run must not return
      // before every task is over.
      if (made[i]) tasks.emplace_back([&, i] { answers[i] = makeJob(jobs[i]) ? 1 : 0; });
    }
    run(tasks);
    for (std::size_t i = 0; i < jobs.size(); ++i) ok[i] = made[i] && answers[i] != 0;
  }
  if (recorded) {
    const std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      // The lock was free during the syncs, so the recorder may be gone by now. A job that was
      // tried and failed is told too, a refused one is not.
      if (made[i] && s.recorder) s.recorder(jobs[i].kind, jobs[i].path);
    }
  }
  return ok;
}

std::vector<bool> syncTogether(const std::vector<SyncJob>& jobs) {
  return syncTogether(jobs, runOnNewThreads);
}

// /a/b gives /a, /b gives / and b gives the current directory. fd stays -1 because makeJob opens a
// directory by its path.
SyncJob directorySyncOf(std::string_view hostPath) {
  const std::size_t cut = hostPath.rfind('/');
  std::string dir = cut == std::string_view::npos ? "."
                    : cut == 0                    ? "/"
                                                  : std::string(hostPath.substr(0, cut));
  return {SyncKind::Directory, -1, std::move(dir)};
}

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

// Never set back to zero, and refused syncs are included: a caller compares two readings.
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
