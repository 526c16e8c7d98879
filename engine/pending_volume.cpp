/*
 * Gets a written volume synced to its disk, together with one optional further job, and tells
 * whether each succeeded. start hands the jobs to the shared SyncRound, and finish waits for the
 * answers and closes the file.
 */
#include "engine/pending_volume.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace pavek {

PendingVolume::PendingVolume(std::uint16_t number, std::uint64_t length, std::uint32_t crc,
                             std::string stayIn, SyncRound& round)
    : number_(number), length_(length), crc_(crc), stayIn_(std::move(stayIn)), round_(round) {}

std::string PendingVolume::folderNow() const {
  const std::string& path = file_.path();
  const std::size_t cut = path.rfind('/');
  // Moved into the folder the drive keeps its volumes in when the disk was changed; still
  // where it was made when that could not be done.
  if (!stayIn_.empty() && cut != std::string::npos) {
    const std::string there = stayIn_ + path.substr(cut);
    struct stat open {};
    struct stat named {};
    // Equal device and inode prove that the path names the file held open, not another of the same
    // name.
    if (::fstat(::fileno(file_.get()), &open) == 0 && ::stat(there.c_str(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
      return stayIn_;
    }
  }
  return directorySyncOf(path).path;
}

void PendingVolume::start(std::optional<SyncJob> alongside, std::uint64_t reach) {
  reach_ = reach;
  std::vector<SyncJob> jobs;
  // Without a flushed file own_ stays 0, and finish then answers false for the volume.
  if (file_ && flushed_) {
    jobs.push_back({SyncKind::FileData, ::fileno(file_.get()), file_.path()});
    jobs.push_back({SyncKind::Directory, -1, folderNow()});
  }
  own_ = jobs.size();
  alongside_ = alongside.has_value();
  // Placed last, so own_ is its index among the answers: 2 behind a volume's two jobs, 0 alone.
  if (alongside) jobs.push_back(std::move(*alongside));
  started_ = true;
  round_.start(std::move(jobs));
}

PendingVolume::Answers PendingVolume::finish() {
  if (!started_) start(std::nullopt);
  const std::vector<bool>& answers = round_.wait();
  Answers out;
  out.volume = own_ == 2 && answers.at(0) && answers.at(1);
  // close stands first so that it runs even after a failed sync.
  if (file_) out.volume = file_.close() && out.volume;
  if (alongside_) out.alongside = answers.at(own_);
  return out;
}

}  // namespace pavek
