/*
 * Keeps the estimate of the number of disks in step with selection list, options and target drive.
 * Update adds up the counts in known_, measures a limited number of files itself and gives the
 * rest to a worker thread, whose results come back through view.post to finished, which runs
 * Update again. generation_ tells a current result from an outdated one, and workers_ keeps each
 * thread until reap has joined it.
 */
#include "commands/disk_estimate_controller.h"

#include <sys/stat.h>

#include "engine/disk_estimate.h"
#include "engine/set_format.h"
#include "engine/tree_count.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

// File items measured at once in one update; past that the worker measures them, so that a
// list of thousands (an expanded tree) costs the window nothing.
constexpr std::size_t kMeasuredAtOnce = 256;

// The disks of the target drive: a simulated disk's size, else the free space of the medium
// in the drive now.
std::optional<DiskGeometry> targetDisk(char letter) {
  if (const Drive* drive = DriveTable::current().find(letter); drive && drive->capacity) {
    return DiskGeometry{*drive->capacity, drive->clusterSize};
  }
  // diskFree numbers the drives from 1: 'a' gives 1, 'c' gives 3.
  const auto free = diskFree(letter - 'a' + 1);
  if (!free || free->bytes() == 0) return std::nullopt;
  return DiskGeometry{free->bytes(), std::uint64_t{free->sectorsPerCluster} * free->bytesPerSector};
}

// A file item: one entry when it names a regular file (links followed, as the writer does).
DiskEstimateController::Count countFile(const std::string& text, const std::string& host) {
  DiskEstimateController::Count count;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return count;
  count.files = 1;
  count.bytes = static_cast<std::uint64_t>(st.st_size);
  // The three characters of "c:\" are not counted: "c:\docs\a.txt" has 13, which gives 10 path
  // bytes and 5 name bytes.
  count.pathBytes = text.size() > 3 ? text.size() - 3 : 0;
  count.nameBytes = DosPath::fileName(text).size();
  return count;
}

}  // namespace

// Shared by the controller and one worker. pending is filled before the thread starts and only
// read afterwards, so just the two flags need to be atomic.
struct DiskEstimateController::Job {
  std::vector<Pending> pending;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
};

DiskEstimateController::DiskEstimateController(SelectionList& selection, MainView& view)
    : selection_(selection), view_(view) {
  selection_.addObserver(this);
}

// Resetting alive_ makes results already posted do nothing when they arrive. The threads are then
// told to stop and joined, since destroying a joinable std::thread ends the program.
DiskEstimateController::~DiskEstimateController() {
  selection_.removeObserver(this);
  alive_.reset();
  cancel();
  reap(true);
}

void DiskEstimateController::Update() {
  reap(false);
  const std::string drive = view_.driveComboText();
  const char letter = drive.size() >= 5 ? DosPath::toLower(drive.substr(2, 1))[0] : '\0';
  const auto disk = letter >= 'a' && letter <= 'z' ? targetDisk(letter) : std::nullopt;
  // Counts are kept as long as the list has items, so a small change measures only what is new;
  // emptying the list forgets them.
  if (selection_.empty()) known_.clear();
  if (!selection_.selectionMode() || selection_.empty() || !disk) {
    cancel();
    view_.showDiskEstimate({});
    return;
  }
  const OptionStates options = view_.options();
  BackupSize size{.codeLength = options.protect ? static_cast<std::uint32_t>(kMaxEntryName) : 0,
                  .compress = options.compress};
  std::vector<Pending> pending;
  std::size_t measured = 0;
  for (const SelectionItem& item : selection_.items()) {
    const std::string& text = item.text;
    if (text.empty() || text.back() == '\\') continue;
    auto it = known_.find(text);
    const bool directory = SelectionList::isUnexpandedDirectory(text);
    // Of 1000 new files, 256 are measured in this call and 744 go to pending. Directories always
    // go there, as counting a tree may take long.
    if (it == known_.end() && !directory && measured < kMeasuredAtOnce) {
      ++measured;
      const auto host = DosPath::toHost(text);
      it = known_.emplace(text, host ? countFile(text, *host) : Count{}).first;
    }
    if (it == known_.end()) {
      std::string dos = directory ? BracketToDir(text) : text;
      if (directory && dos.size() > 3) dos.pop_back();
      if (const auto host = DosPath::toHost(dos)) {
        pending.push_back({text, *host, directory});
      } else {
        known_.emplace(text, Count{});  // names nothing: brings nothing
      }
      continue;
    }
    size.fileBytes += it->second.bytes;
    size.entries += it->second.files;
    // With the tree option the set stores paths, otherwise bare names, so each count carries both
    // lengths.
    size.nameBytes += options.tree ? it->second.pathBytes : it->second.nameBytes;
  }
  const auto estimate = estimateDisks(size, *disk);
  if (pending.empty()) {
    cancel();
    view_.showDiskEstimate(estimate ? diskEstimateText(*estimate, disk->capacity) : std::string());
    return;
  }
  // This figure covers only what is known so far and is shown as provisional until the worker's
  // counts arrive.
  view_.showDiskEstimate(estimate ? diskEstimateText(*estimate, disk->capacity, true)
                                  : std::string());
  // The count under way goes on when it counts what is still to be counted.
  if (job_ && job_->pending == pending) return;
  cancel();
  start(std::move(pending));
}

// The thread gets its own copy of the generation and a weak pointer to alive_, so the posted
// function can tell whether the controller still exists before it touches it.
void DiskEstimateController::start(std::vector<Pending> pending) {
  auto job = std::make_shared<Job>();
  job->pending = std::move(pending);
  job_ = job;
  const std::uint64_t generation = generation_;
  std::weak_ptr<int> alive = alive_;
  MainView& view = view_;
  std::thread worker([this, job, generation, alive, &view] {
    std::vector<std::pair<std::string, Count>> counts;
    for (const Pending& p : job->pending) {
      if (job->cancel.load()) break;
      Count count;
      if (p.directory) {
        const TreeCount tree = countTree(p.host, BracketToDir(p.text), job->cancel);
        if (!tree.complete) break;
        count = {tree.files, tree.bytes, tree.pathBytes, tree.nameBytes};
      } else {
        count = countFile(p.text, p.host);
      }
      counts.emplace_back(p.text, count);
    }
    if (!job->cancel.load()) {
      view.post([this, alive, generation, counts = std::move(counts)]() mutable {
        if (alive.lock()) finished(generation, std::move(counts));
      });
    }
    // Set last, so that reap(false) joins only threads with nothing left to do and does not hold
    // up the window.
    job->done.store(true);
  });
  workers_.emplace_back(std::move(worker), std::move(job));
}

void DiskEstimateController::finished(std::uint64_t generation,
                                      std::vector<std::pair<std::string, Count>> counts) {
  // If a job started at generation 4 and cancel has since made it 5, its counts are dropped.
  if (generation != generation_) return;  // the list changed since
  for (auto& [text, count] : counts) known_[text] = count;
  job_.reset();
  ++generation_;
  Update();
}

// Only asks the worker to stop and does not wait for it; the thread stays in workers_ until a
// later reap.
void DiskEstimateController::cancel() {
  if (!job_) return;
  job_->cancel.store(true);
  job_.reset();
  ++generation_;
}

// With all set it waits for every worker, running or not; otherwise it takes only those that are
// done.
void DiskEstimateController::reap(bool all) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (all || it->second->done.load()) {
      it->first.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace pavek
