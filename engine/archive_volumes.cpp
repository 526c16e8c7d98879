// Archive's disks and volumes: opening and closing volume files, free space, asking for the
// next disk.
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/archive.h"
#include "engine/archive_limits.h"
#include "engine/disk_clearing.h"
#include "engine/engine_prompts.h"
#include "engine/extra_fields.h"
#include "engine/older_volumes.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

using namespace archive_limits;

namespace {

std::uint64_t roundUp(std::uint64_t bytes, std::uint64_t cluster) {
  return (bytes + cluster - 1) / cluster * cluster;
}

}  // namespace

std::uint32_t Archive::position() const {
  return volume_.isOpen() ? static_cast<std::uint32_t>(volume_.length())
                          : static_cast<std::uint32_t>(kSetIdentifierSize);
}

bool Archive::keepOnDisk(std::string_view rootPath) {
  // An earlier volume of this very set (several volume files on one medium, or the wrong disk
  // inserted) is never cleared away.
  if (rootPath.size() != basePath_.size() + 3) return false;
  if (DosPath::toLower(rootPath.substr(0, basePath_.size())) != DosPath::toLower(basePath_)) {
    return false;
  }
  int number = 0;
  for (char c : rootPath.substr(basePath_.size())) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number >= volumeNumber_) return false;
  FileHandle file = FileHandle::open(rootPath, "rb");
  std::uint8_t id[kSetIdentifierSize];
  return file.read(id, sizeof id) == sizeof id && unpackU16(id) == setIdentifier_;
}

bool Archive::diskAccepted() {
  if (quickClear_ == 1 || !replaceOlderSet_) return true;
  const std::vector<std::string> older = olderVolumes(basePath_, setIdentifier_, volumeNumber_);
  if (older.empty()) return true;
  settleVolumeSyncs();  // the person is asked
  if (!replaceOlderSet_(volumeNumber_, older)) return false;
  removeVolumes(older);
  return true;
}

bool Archive::OpenVolume() {
  if (quickClear_ == 1) {
    ClearDisk(ui_, driveLetter_, [this](std::string_view p) { return keepOnDisk(p); });
  }
  const auto path = volumeName(basePath_, volumeNumber_);
  if (!path) return false;
  estimateValid_ = false;
  measuredOnVolume_ = false;
  formsConfirmed_ = blocksConfirmed_ = false;
  bool created = volume_.create(*path);
  if (created) {
    std::uint8_t id[kSetIdentifierSize];
    packU16(setIdentifier_, id);
    created = volume_.write(id, sizeof id) && volume_.flush();
    if (created) {
      volume_.keepAll();
    } else {
      volume_.cutBack();
      volume_.close();
      deleteFile(*path);
    }
  }
  if (!created) {
    settleVolumeSyncs();
    ui_.notify({NoticeKind::VolumeNotCreatable, *path, volumeNumber_});
    ui_.messageBox(fillIn(tx("Impossible de créer le fichier %1 sur ce disk."), *path),
                   tx("ERREUR"), Buttons::Ok, Icon::Warning);
    return false;
  }
  openVolume_ = volumeNumber_;
  journal_.volumeCreated(volumeNumber_, DosPath::toHost(*path).value_or(*path));
  tellJournalFailure();
  window_->setDisk(volumeNumber_);
  diskCapacity_ = FreeSpace();
  bytesOnDisk_ = 0;
  return true;
}

std::int64_t Archive::FreeSpace() {
  const auto length = volume_.isOpen() ? volume_.length() : 0;
  auto estimate = [&] {
    return measuredFree_ -
           static_cast<std::int64_t>(roundUp(length, cluster_) - roundUp(measuredAt_, cluster_));
  };
  // Near a disk's end the platform is asked again before each stored form, and in its last
  // blocks before each block, until one answer of each kind matches the count down from the one
  // before: nothing else was filling the disk until then, and the count is trusted for the rest
  // (asking can cost a listing of the disk). What else fills it after that ends in a write
  // error, which is handled.
  const bool lastBlocks = estimateValid_ && estimate() < kRequeryBelow;
  if (!estimateValid_ || (lastBlocks && !blocksConfirmed_)) {
    const bool comparable = measuredOnVolume_ && volume_.isOpen();
    const std::int64_t counted = estimate();
    // The platform sees only what reached the file system.
    if (volume_.isOpen() && !volume_.flush()) writeFailed_ = true;
    const auto free = diskFree(driveLetter_ - 'a' + 1);
    if (!free) {
      estimateValid_ = false;
      formsConfirmed_ = blocksConfirmed_ = false;
      return 2;
    }
    const std::uint64_t cluster = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(free->sectorsPerCluster) * free->bytesPerSector);
    measuredFree_ = static_cast<std::int64_t>(
        std::min<std::uint64_t>(free->bytes(), std::numeric_limits<std::int64_t>::max() / 2));
    const bool agrees = comparable && cluster == cluster_ && measuredFree_ == counted;
    if (lastBlocks) {
      blocksConfirmed_ = agrees;
    } else {
      formsConfirmed_ = agrees;
    }
    if (!agrees) formsConfirmed_ = blocksConfirmed_ = false;
    cluster_ = cluster;
    measuredAt_ = length;
    measuredOnVolume_ = volume_.isOpen();
    estimateValid_ = true;
  }
  std::int64_t free = std::clamp<std::int64_t>(estimate(), 0, kInt32Max);
  // A volume never grows past what its 32-bit offsets can say.
  if (volume_.isOpen()) {
    free = std::min<std::int64_t>(free, static_cast<std::int64_t>(kUint32Max - length));
  }
  return free;
}

std::int64_t Archive::available() {
  std::int64_t free = FreeSpace();
  if (volumeNumber_ < kMaxVolume) return free;
  // The last volume the names allow keeps room to finish the set.
  const std::uint64_t end = scrambler_.code().size() + endExtra().size() + kEndRecordFixedSize;
  switch (writing_) {
    case Writing::FileData:
      return free - static_cast<std::int64_t>(catalogueBytes_ + kMaxEntryRecord + end);
    case Writing::Catalogue:
      return free - static_cast<std::int64_t>(end);
    case Writing::EndRecord:
      return free;
  }
  return free;
}

std::string Archive::endExtra() const {
  ExtraFields extra;
  if (checksums_) extra.setCrc32(catalogueCrc_.value());
  return extra.text();
}

void Archive::closeVolume(bool later) {
  std::string stayIn = later && !mediumFailed_ ? volumesStayIn() : std::string();
  settleVolumeSyncs(stayIn.empty() || !volume_.isOpen() ? 0 : 1);
  if (mediumFailed_) {
    stayIn.clear();
    settleVolumeSyncs();
  }
  if (!volume_.isOpen()) return;
  estimateValid_ = false;
  measuredOnVolume_ = false;
  formsConfirmed_ = blocksConfirmed_ = false;
  const std::uint64_t length = volume_.length();
  const std::uint32_t crc = volume_.crc();
  if (!stayIn.empty()) {
    // Nobody is asked for the next disk and the volume stays on this medium: its syncs are
    // made once the disk change has put it where it stays, while the next ones are written.
    auto pending = std::make_unique<PendingVolume>(openVolume_, length, crc, std::move(stayIn),
                                                   volumeSyncs_[nextRound_]);
    nextRound_ = (nextRound_ + 1) % volumeSyncs_.size();
    pending->handedOver(volume_.endLater(pending->file()));
    pendingVolumes_.push_back(std::move(pending));
    return;
  }
  // The volume, its directory and the work file's records reach the medium at the same time:
  // every record of a stored form on this volume is then on the medium with the form, as a
  // recovery at the next disk request needs. The volume's seal follows it, never precedes it,
  // and reaches the medium with the next volume (or the end); until then a recovery takes the
  // volume, on the medium whole, by its length as it does any volume without a seal.
  std::vector<SyncJob> alongside;
  if (auto job = journal_.syncJob()) alongside.push_back(*job);
  std::vector<bool> journalOk;
  const bool closed = volume_.close(alongside, &journalOk);
  if (!alongside.empty()) journal_.synced(journalOk.at(0));
  volumeEnded(openVolume_, length, crc, closed);
}

std::string Archive::volumesStayIn() const {
  const Drive* drive = DriveTable::current().find(driveLetter_);
  return drive != nullptr && drive->media ? drive->media->volumesStayIn() : std::string();
}

void Archive::startVolumeSyncs() {
  if (pendingVolumes_.empty() || pendingVolumes_.back()->started()) return;
  auto job = journal_.syncJob();
  pendingVolumes_.back()->start(std::move(job), journal_.jobReach());
}

void Archive::settleVolumeSyncs(std::size_t keep) {
  while (pendingVolumes_.size() > keep) {
    const std::unique_ptr<PendingVolume> volume = std::move(pendingVolumes_.front());
    pendingVolumes_.pop_front();
    const PendingVolume::Answers answers = volume->finish();
    if (answers.alongside) journal_.synced(*answers.alongside, volume->journalReach());
    // A failure is met as at a volume's end: the stored form being written (which may have
    // bytes on that volume) is written again on the next disk.
    volumeEnded(volume->number(), volume->length(), volume->crc(), answers.volume);
  }
}

void Archive::volumeEnded(std::uint16_t number, std::uint64_t length, std::uint32_t crc,
                          bool onMedium) {
  if (!onMedium) {
    writeFailed_ = true;
    mediumFailed_ = true;
    ui_.notify({NoticeKind::VolumeWriteFailed, {}, number});
    ui_.messageBox(tx("Erreur d'écriture sur le disk."), tx("Erreur"), Buttons::Ok, Icon::Warning);
  } else {
    journal_.volumeClosed(number, length, crc);
  }
  tellJournalFailure();
}

void Archive::settleWorkFile() {
  if (journal_.unsynced()) journal_.sync();
  tellJournalFailure();
}

void Archive::tellJournalFailure() {
  if (!journal_.takeSyncFailure()) return;
  mediumFailed_ = true;
  if (journalFailureTold_) return;
  journalFailureTold_ = true;
  ui_.notify({NoticeKind::JournalWriteFailed, journal_.path()});
  ui_.messageBox(fillIn(tx("Erreur d'écriture du journal %1 : si ce backup est interrompu, il ne "
                           "pourra pas être terminé."),
                        journal_.path()),
                 tx("Erreur"), Buttons::Ok, Icon::Warning);
}

void Archive::writeFailure() {
  settleVolumeSyncs();
  writeFailed_ = true;
  mediumFailed_ = true;
  if (!volume_.isOpen()) return;
  ui_.notify({NoticeKind::VolumeWriteFailed, {}, volumeNumber_});
  ui_.messageBox(fillIn(tx("Erreur d'écriture sur le disk %1."), volumeNumber_), tx("Erreur"),
                 Buttons::Ok, Icon::Warning);
  // The volume ends with the last stored form that reached it whole; what follows goes to the
  // next disk.
  volume_.cutBack();
  closeVolume();
  ++volumeNumber_;
}

void Archive::volumeLimit() {
  settleVolumeSyncs();
  if (!limitReached_) {
    limitReached_ = true;
    ui_.notify({NoticeKind::VolumeLimit});
    ui_.messageBox(tx("Le backup ne peut pas dépasser 999 disks."), tx("Erreur"), Buttons::Ok,
                   Icon::Warning);
  }
  abort_ = 1;
}

void Archive::temporaryFailure() {
  EnginePrompts::temporaryFileFailure(ui_);
}

bool Archive::makeRoom(std::size_t n) {
  const auto need = static_cast<std::int64_t>(n);
  if (volume_.isOpen() && need <= available()) return true;
  if (volume_.isOpen()) {
    if (volumeNumber_ >= kMaxVolume) {
      volumeLimit();
      return false;
    }
    ++volumeNumber_;
  }
  if (volumeNumber_ > kMaxVolume) {
    volumeLimit();
    return false;
  }
  // Asked until a disk with room for the block is in the drive, or the user gives up: Cancel
  // stops the backup as a stop request does, so nobody without another disk is trapped.
  do {
    closeVolume(true);
    DriveTable::release(driveLetter_);
    const Answer answer = ui_.requestDisk(EnginePrompts::diskRequest(volumeNumber_), volumeNumber_,
                                          driveLetter_, Buttons::OkCancel);
    ui_.pumpMessages();
    DriveTable::resolve(driveLetter_, {volumeNumber_, true, {}, true});
    startVolumeSyncs();
    if (answer != Answer::Ok) {
      abort_ = 1;
      if (writing_ != Writing::FileData) finishRefused_ = true;
      return false;
    }
    if (!diskAccepted()) continue;  // asked for again
    OpenVolume();
    if (!volume_.isOpen() || FreeSpace() < need) {
      settleVolumeSyncs();
      EnginePrompts::driveProblem(ui_, driveLetter_, true);
    }
  } while (!volume_.isOpen() || FreeSpace() < need);
  if (need > available()) {
    volumeLimit();
    return false;
  }
  return true;
}

std::size_t Archive::WriteBlock(const std::uint8_t* bytes, std::size_t n) {
  if (!makeRoom(n)) return 0;
  if (!volume_.write(bytes, n)) {
    writeFailure();
    return 0;
  }
  return n;
}

void Archive::updateDiskGauge() {
  const std::int64_t capacity = diskCapacity_ == 0 ? 1 : diskCapacity_;
  diskGauge_->setValue(
      static_cast<int>(std::min<std::int64_t>(bytesOnDisk_ * 100 / capacity, kInt32Max)));
}

}  // namespace pavek
