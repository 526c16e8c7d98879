#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/set_format.h"
#include "platform/durability.h"
#include "platform/file_handle.h"
#include "platform/unique_fd.h"

namespace pavek {

// What the catalogue work file of a backup under way tells of its set.
struct UnfinishedSet {
  std::string workFile;     // host path of the work file
  std::string archiveName;  // "pak"
  std::string basePath;     // "a:\pak."
  std::uint16_t setIdentifier = 0;
  std::string codeCheck;  // the scrambled code, empty when unprotected
  // Volumes in the order they were created: number and host path at creation.
  std::vector<std::pair<std::uint16_t, std::string>> volumes;
  // Volumes closed whole: their length and CRC-32 then, by which they are known again.
  struct Seal {
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
  };
  std::map<std::uint16_t, Seal> sealed;
  // Entry records whose stored form was written whole, in catalogue order, as they are to
  // be written in the catalogue, and their parsed form.
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<CatalogueEntry> entries;
  // The entry name of the last file whose writing began and never ended, if one.
  std::optional<std::string> cutOff;
  // The rows of the set's attribute record as they were made, each as AttributeTable::packRow
  // writes it; an empty one stands for a row too large for the work file.
  std::vector<std::vector<std::uint8_t>> attributeRows;
};

// The catalogue work file of a backup, kept in the user's state directory and named for the
// set, so that a backup that did not end (killed, the power cut, no next disk) can still be
// finished: it holds the set's identity, each volume as it is created and each entry record
// once the entry's stored form has reached the volumes. Every record reaches the file system
// no later than what it tells of (a file's start before its first bytes, an entry's record once
// its form is there whole), and the file is flushed to the medium with each volume.
class SetJournal {
 public:
  SetJournal() = default;
  ~SetJournal();
  SetJournal(const SetJournal&) = delete;
  SetJournal& operator=(const SetJournal&) = delete;

  // $XDG_STATE_HOME/pavek, or ~/.local/state/pavek.
  static std::string folder();
  // The work files of sets never finished, oldest name first.
  static std::vector<std::string> list();
  // Reads a work file; nullopt when it is none. A record cut short ends it.
  static std::optional<UnfinishedSet> read(const std::string& path);
  // Holds the work file at path for a recovery, so that no other recovery takes it meanwhile;
  // none (an empty descriptor) when a backup still writing it, or another recovery, holds it.
  static UniqueFd hold(const std::string& path);

  // Creates the work file; false when the state directory cannot take it (the backup goes on
  // without).
  bool begin(std::string_view basePath, std::uint16_t setIdentifier, std::string_view codeCheck);
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return path_; }

  void volumeCreated(std::uint16_t number, std::string_view hostPath);
  void volumeClosed(std::uint16_t number, std::uint64_t length, std::uint32_t crc);
  // The writing of a file began. Its record is kept back until handOver(), which the writer
  // calls before any of the file's bytes reach the volume's file, or until its entry's
  // record: a small file then costs one write here, not two.
  void fileStarted(std::string_view name);
  // A stored form reached the volume's file whole: its record goes to the file system at once,
  // with the ones kept back before it.
  void entryWritten(const std::vector<std::uint8_t>& record);
  // Hands the records kept back to the file system.
  void handOver();
  // A row of the attribute record (AttributeTable::packRow); it reaches the file system with
  // the next record, so that rows cost no write of their own.
  void attributeRow(const std::vector<std::uint8_t>& row);
  // Flushes the work file to the medium (a volume was closed). False when the medium did not
  // take it: a backup cut short after this could not be finished.
  bool sync();
  // The same sync as a job to be made with others (syncTogether), whose answer goes to
  // synced(); none when there is no work file. Whatever is buffered is handed to the file
  // system first, so the job covers every record put so far, and only those: records put while
  // it is being made wait for the next sync.
  std::optional<SyncJob> syncJob();
  void synced(bool ok) { synced(ok, jobRecords_); }
  // How far the job given last reaches, for a job answered after a later one was given: its
  // answer then goes to synced(ok, reach).
  std::uint64_t jobReach() const { return jobRecords_; }
  void synced(bool ok, std::uint64_t reach);
  // Records were added since those the last sync covered.
  bool unsynced() const { return records_ != syncedRecords_; }
  // A sync failed since the last call; the failure is told once.
  bool takeSyncFailure();
  // The set is finished: the work file goes.
  void finished();

 private:
  void put(char type, const std::vector<std::uint8_t>& payload, bool flush = true);
  void drop();

  FileHandle file_;
  std::string path_;
  bool syncFailed_ = false;
  // Records put; those the sync job last given covers; those known to be on the medium.
  std::uint64_t records_ = 0;
  std::uint64_t jobRecords_ = 0;
  std::uint64_t syncedRecords_ = 0;
};

}  // namespace pavek
