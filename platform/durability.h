#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// Every flush to the medium of the program goes through here, so that there is one place to
// count, record or (in tests) skip them.
enum class SyncKind { FileData, Directory, FileSystem };

// Writes the data of the open file fd to the medium, with what is needed to read it back
// (its length). path names it for a recorder only.
bool syncFileData(int fd, std::string_view path);
// Writes the entries of the directory hostDirectory to the medium.
bool syncDirectory(std::string_view hostDirectory);
// The same for the directory that holds hostPath.
bool syncDirectoryOf(std::string_view hostPath);
// One sync of a round made at once: the data of the open file fd (path names it), or the
// entries of the directory path.
struct SyncJob {
  SyncKind kind = SyncKind::FileData;
  int fd = -1;
  std::string path;
};
// Makes the syncs at the same time, each on a thread of its own, and returns once every one
// has: the medium can then take them in one commit rather than one after another. One answer
// per job, in order; a recorder is told of them in that order.
std::vector<bool> syncTogether(const std::vector<SyncJob>& jobs);
// The same with the threads of the caller's own: run makes every task at the same time and
// returns once all have.
using TaskRunner = std::function<void(const std::vector<std::function<void()>>& tasks)>;
std::vector<bool> syncTogether(const std::vector<SyncJob>& jobs, const TaskRunner& run);
// The job that syncs the directory holding hostPath.
SyncJob directorySyncOf(std::string_view hostPath);

// Writes everything of the file system that holds hostDirectory to the medium.
bool syncFileSystem(std::string_view hostDirectory);

// For tests. With PAVEK_TEST_SYNCS=count in the environment (or countSyncsOnly(true)), a sync
// is counted and answers success without reaching the medium: a suite pays for none.
void countSyncsOnly(bool on);
std::uint64_t syncsCounted();
// While a recorder is set, every sync is made for real and then told to it, in order.
using SyncRecorder = std::function<void(SyncKind, const std::string& path)>;
void recordSyncs(SyncRecorder recorder);
// While set, a sync it answers false for fails without being made, as on a failing medium.
using SyncFailer = std::function<bool(SyncKind, const std::string& path)>;
void failSyncs(SyncFailer fails);

}  // namespace pavek
