#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/durability.h"
#include "platform/file_handle.h"
#include "platform/sync_round.h"

namespace pavek {

// A volume written whole whose syncs to the medium are made while the next volume is written,
// on a drive whose disk changes take nothing out of the machine. Until finish() has answered,
// nothing may count the volume as on the medium: its seal waits for it.
class PendingVolume {
 public:
  // stayIn: the folder the drive keeps its volumes in once their disk is changed; round: where
  // its syncs are made.
  PendingVolume(std::uint16_t number, std::uint64_t length, std::uint32_t crc, std::string stayIn,
                SyncRound& round);
  PendingVolume(const PendingVolume&) = delete;
  PendingVolume& operator=(const PendingVolume&) = delete;

  // The open volume, given by VolumeFile::endLater, and whether its bytes reached the file
  // system.
  FileHandle& file() { return file_; }
  void handedOver(bool flushed) { flushed_ = flushed; }

  // Once the disk was changed and the volume is where it stays: starts the syncs of its data,
  // of the folder that holds it now and, alongside, the work file's job.
  // reach: how far the work file's job reaches (SetJournal::jobReach).
  void start(std::optional<SyncJob> alongside, std::uint64_t reach = 0);
  std::uint64_t journalReach() const { return reach_; }
  bool started() const { return started_; }

  struct Answers {
    bool volume = false;            // data and folder on the medium, the file closed
    std::optional<bool> alongside;  // the work file's sync, when one was given
  };
  // Waits for the syncs (starting them first, without the work file, if nobody did).
  Answers finish();

  std::uint16_t number() const { return number_; }
  std::uint64_t length() const { return length_; }
  std::uint32_t crc() const { return crc_; }

 private:
  std::string folderNow() const;

  std::uint16_t number_;
  std::uint64_t length_;
  std::uint32_t crc_;
  std::string stayIn_;
  FileHandle file_;
  bool flushed_ = false;
  std::size_t own_ = 0;  // jobs of the volume itself, before the work file's
  bool alongside_ = false;
  bool started_ = false;
  std::uint64_t reach_ = 0;
  SyncRound& round_;
};

}  // namespace pavek
