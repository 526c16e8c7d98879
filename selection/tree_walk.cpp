#include "selection/tree_walk.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "selection/directory_scan.h"
#include "selection/exclude_rules.h"
#include "selection/scan_filter.h"

namespace pavek {
namespace {

std::string joinHost(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Directories still to read, shared by the walkers. A walker that finds none waits while
// others are busy, since they may still bring subdirectories.
class WorkPool {
 public:
  explicit WorkPool(std::vector<TreeWalk::Directory> roots) : pending_(std::move(roots)) {}

  bool take(TreeWalk::Directory& out) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !pending_.empty() || busy_ == 0; });
    if (pending_.empty()) return false;
    out = std::move(pending_.back());
    pending_.pop_back();
    ++busy_;
    return true;
  }

  void finish(std::vector<TreeWalk::Directory>& found) {
    std::lock_guard lock(mutex_);
    --busy_;
    for (auto& d : found) pending_.push_back(std::move(d));
    found.clear();
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<TreeWalk::Directory> pending_;
  int busy_ = 0;
};

struct Part {
  TreeWalk::Result result;
  std::exception_ptr error;
};

void readOne(const TreeWalk::Directory& dir, std::vector<TreeWalk::Directory>& found,
             TreeWalk::Result& out, const ExcludeRules* rules, bool everyKind) {
  DirectoryScan scan(dir.host, everyKind);
  if (!scan.ok()) {
    out.unreadable.push_back({dir.dos.substr(0, dir.dos.size() - 1), scan.error(), true});
    return;
  }
  const ScanFilter filter(rules, dir.dos, dir.host);
  DirectoryScan::Entry e;
  int error = 0;
  bool any = false;
  while (scan.next(e)) {
    any = true;
    if (!filter.keeps(e.name, e.directory)) continue;
    const std::string name = everyKind ? DirectoryScan::dosName(e.name) : e.name;
    if (e.directory) {
      // An empty subdirectory brings nothing, so it need not be told apart here.
      found.push_back({dir.dos + name + "\\", joinHost(dir.host, e.name)});
    } else if (e.other) {
      out.files.push_back({dir.dos + name, false, {}});
    } else if (const auto length = scan.readableLength(e.name, &error)) {
      out.files.push_back({dir.dos + name, false, {}});
      out.total += static_cast<std::uint32_t>(*length);
    } else if (error != 0) {
      out.unreadable.push_back({dir.dos + name, error, false});
    }
  }
  // An empty directory is kept as an empty-directory item, so that it comes back.
  if (everyKind && !any) out.files.push_back({dir.dos, false, {}});
}

void walk(WorkPool& pool, Part& part, const ExcludeRules* rules, bool everyKind) {
  TreeWalk::Directory dir;
  std::vector<TreeWalk::Directory> found;
  while (pool.take(dir)) {
    // A failure (no memory) is handed to the caller once every walker has stopped; the
    // directory still counts as done so that the others do not wait for it.
    try {
      if (!part.error) readOne(dir, found, part.result, rules, everyKind);
    } catch (...) {
      part.error = std::current_exception();
      found.clear();
    }
    pool.finish(found);
  }
}

}  // namespace

TreeWalk::Result TreeWalk::readableFiles(std::vector<Directory> roots, const ExcludeRules* rules,
                                         bool everyKind) {
  WorkPool pool(std::move(roots));
  const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
  std::vector<Part> parts(helpers + 1);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(walk, std::ref(pool), std::ref(parts[i + 1]), rules, everyKind);
    } catch (const std::system_error&) {
      break;  // fewer helpers; the calling thread walks in any case
    }
  }
  walk(pool, parts[0], rules, everyKind);
  for (auto& t : threads) t.join();

  for (const auto& p : parts) {
    if (p.error) std::rethrow_exception(p.error);
  }
  Result result = std::move(parts[0].result);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto& files = parts[i].result.files;
    result.total += parts[i].result.total;
    result.files.insert(result.files.end(), std::make_move_iterator(files.begin()),
                        std::make_move_iterator(files.end()));
    auto& unreadable = parts[i].result.unreadable;
    result.unreadable.insert(result.unreadable.end(), std::make_move_iterator(unreadable.begin()),
                             std::make_move_iterator(unreadable.end()));
  }
  return result;
}

}  // namespace pavek
