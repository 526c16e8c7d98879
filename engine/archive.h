#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/archive_options.h"
#include "engine/attribute_collector.h"
#include "engine/compression_ahead.h"
#include "engine/crc32.h"
#include "engine/long_name.h"
#include "engine/name_clashes.h"
#include "engine/open_source.h"
#include "engine/pending_volume.h"
#include "engine/scrambler.h"
#include "engine/set_format.h"
#include "engine/set_journal.h"
#include "engine/source_snapshot.h"
#include "engine/volume_file.h"
#include "platform/file_handle.h"
#include "platform/progress_window.h"
#include "platform/ui_services.h"

namespace pavek {

// How AddFile ended for one item.
enum class AddFileResult {
  Done,           // stored, or skipped because it names a directory
  Stop,           // stop the backup: status unreadable, stop request, temporary file unusable
  NotAccessible,  // not stored (unreadable, too large, name too long, a disk write failed);
                  // the caller may go on with the next item
};

// Writes one backup set: the Backup command constructs it, calls AddFile once per selection
// item, then Finish, which writes the catalogue and the end record. The destructor finishes a
// set nobody finished.
class Archive {
 public:
  // Returns with volume 1 created (or the user told why it could not be) and the catalogue
  // work file open.
  Archive(UiServices& ui, ArchiveOptions options);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Once the set is finished, every AddFile answers Stop.
  AddFileResult AddFile(std::string_view path);
  // With more than one thread: the items AddFile will be given, in their order, so that the
  // next small files are compressed (without compression: read whole, with their CRC) on
  // worker threads meanwhile. The set is byte for byte the one written without.
  void workAhead(const std::vector<std::string>& items, unsigned threads);

  // Writes the catalogue and the end record (also after a stop) and closes the last volume.
  // True when both were written, so that the set is readable. Only the first call does the
  // work; later calls give the same answer.
  bool Finish();
  // The volumes written so far (the end record may have taken one more).
  int volumesWritten() const { return volumeNumber_; }

  // The length of the regular file the last AddFile opened and stored; nullopt when it opened
  // none (a link, device or directory item, or a file it could not open).
  std::optional<std::uint64_t> lastLength() const { return lastLength_; }

  // Why the last AddFile answered NotAccessible, in French; empty when nothing more is known
  // than that the file could not be read.
  const std::string& lastCause() const { return lastCause_; }

  std::uint16_t setIdentifier() const { return setIdentifier_; }
  // Files that changed while they were read, twice: stored as the second reading found them.
  const std::vector<std::string>& changedWhileRead() const { return changed_; }
  // Without the tree, files stored under a name an earlier one had: a restore keeps the last.
  const NameClashes& sameNames() const { return sameNames_; }
  // The file that did not shrink and so ended compression for the files after it (the set
  // rule without compressEach), and how many files were stored raw after it.
  const std::optional<std::string>& compressionEndedBy() const { return compressionEndedBy_; }
  std::uint32_t rawAfterCompression() const { return rawAfterCompression_; }
  // The first disk was refused (replaceOlderSet): nothing was written, nothing will be.
  bool declined() const { return declined_; }
  // The catalogue work file in the state directory, empty when there is none.
  const std::string& workFile() const { return journal_.path(); }

 private:
  struct StoredForm {
    bool opened = false;
    std::uint32_t length = 0;  // the whole length when complete, else 0
    bool complete = false;
  };
  enum class Writing { FileData, Catalogue, EndRecord };
  // The end of one item inside AddFile; a stored form cut short by the stop request still ends
  // the item as usual, then stops.
  // Changed: the source changed while it was read; nothing of it is in the catalogue.
  enum class ItemEnd { Done, Stop, NotAccessible, StoppedInForm, Changed };

  bool OpenVolume();
  void OpenCatalogue();
  // Moves the records held in memory into the catalogue's work file; false (they stay held)
  // when it does not take them.
  bool spillCatalogue();
  // crc, when given, goes into the entry's extra string (unless checksums are off).
  bool AddCatalogueEntry(std::string_view name, const Locator& locator, const FileStatus& status,
                         std::optional<std::uint32_t> crc);
  // crc, when given, is started afresh and receives the bytes read, before scrambling.
  StoredForm WriteStoredForm(const std::string& fileName, bool catalogue, Crc32* crc = nullptr);
  // A file's stored form from memory (the compressed copy of a small file).
  // crc, when known, is that of bytes: they are then written at once where they fit.
  StoredForm WriteStoredForm(std::span<const std::uint8_t> bytes,
                             std::optional<std::uint32_t> crc = std::nullopt);
  // A file's stored form from the item opened once for its whole storing.
  StoredForm WriteStoredForm(OpenSource& source, Crc32* crc);
  AddFileResult addItem(std::string_view path);
  // Makes the next count of free space ask the platform when a stored form of that length
  // ends near the end of the disk.
  void askNearTheEnd(std::uint64_t length);
  // whole: the form's bytes when they are all in memory already (read then serves nothing).
  StoredForm writeStoredBytes(StoredForm form, std::uint64_t total,
                              const std::function<std::size_t(std::uint8_t*, std::size_t)>& read,
                              bool catalogue, Crc32* crc,
                              std::optional<std::span<const std::uint8_t>> whole = std::nullopt,
                              std::optional<std::uint32_t> wholeCrc = std::nullopt);
  // Writes a form held whole in memory in one piece, when that leaves the volume as block by
  // block writing would: no scrambling, and room on the open volume well beyond it (no block
  // of it would be asked for afresh or go to the next disk). False when it does not apply.
  // known: the bytes' CRC-32 when a reader found it already.
  bool writeWhole(std::span<const std::uint8_t> bytes, std::uint64_t& written, Crc32* crc,
                  std::optional<std::uint32_t> known);
  // The end of writing a stored form: complete when all of it reached the file system.
  StoredForm formWritten(StoredForm form, std::uint64_t total, std::uint64_t written);
  // WriteStoredForm of a file's data, written again on the next disk after a failed write;
  // the locator follows it there.
  StoredForm storeOnDisks(const std::string& fileName, Locator& locator, Crc32* crc = nullptr);
  StoredForm storeOnDisks(const std::function<StoredForm()>& write, Locator& locator);
  std::size_t WriteBlock(const std::uint8_t* bytes, std::size_t n);
  std::int64_t FreeSpace();
  bool FinishSet();

  // The current volume (created or still to be created) can take n more bytes.
  bool makeRoom(std::size_t n);
  // Free space less what must stay free on the last volume the format allows.
  std::int64_t available();
  // The text of the end record's extra string.
  std::string endExtra() const;
  std::uint32_t position() const;
  // Ends the open volume, its data and its directory on the medium first. later: a disk
  // request follows; on a drive whose disk changes take nothing out of the machine, the syncs
  // are then made while the next volume is written (startVolumeSyncs, settleVolumeSyncs).
  void closeVolume(bool later = false);
  // The folder the target drive keeps its volumes in across disk changes; empty when its
  // disks are really changed.
  std::string volumesStayIn() const;
  // Once the disk was changed, starts the syncs of the volume closed for later.
  void startVolumeSyncs();
  // Waits for the syncs of the volumes closed for later, the oldest first, until at most keep
  // are under way, and tells each outcome as a volume's end tells it; all of them before
  // anything else is asked of the person or the set ends.
  void settleVolumeSyncs(std::size_t keep = 0);
  // What a volume's end tells: its seal in the work file once it is on the medium, or the
  // failure.
  void volumeEnded(std::uint16_t number, std::uint64_t length, std::uint32_t crc, bool onMedium);
  // Brings to the medium what the work file holds that is not there yet (the last seal), for
  // a set that stops unfinished.
  void settleWorkFile();
  void writeFailure();
  // A failed sync of the catalogue work file, told once per set.
  void tellJournalFailure();
  void volumeLimit();
  void temporaryFailure();
  void updateDiskGauge();
  bool keepOnDisk(std::string_view rootPath);
  // Whether the disk in the drive may take the current volume (replaceOlderSet).
  bool diskAccepted();
  ItemEnd compressAndStore(std::string_view path, std::string_view name, Locator locator,
                           const FileStatus& s1);
  // Stores the compressed form when it is smaller than the file, else the file raw. crc is
  // that of the bytes that were compressed.
  ItemEnd storeSmaller(std::string_view path, std::string_view name, Locator locator,
                       const FileStatus& s1, std::uint64_t compressedLength,
                       std::uint64_t sourceLength, std::uint32_t crc,
                       const std::function<StoredForm(Locator&)>& writeCompressed);
  ItemEnd storeRaw(std::string_view path, std::string_view name, Locator locator,
                   const FileStatus& s1);
  ItemEnd cutShort();
  // The name an entry is stored under (shortened when long); nullopt when the format cannot
  // hold it.
  std::optional<std::string> storedName(std::string_view name);
  // Stores one file item; nullopt when it was stored and AddFile goes on to count it.
  std::optional<AddFileResult> storeFile(std::string_view path, std::string_view name,
                                         std::string_view plain, Locator locator,
                                         const FileStatus& s1,
                                         std::optional<AttributeCollector::Plan>& plan);
  // Reads and stores the file, a second time when it changed while it was read.
  ItemEnd readAndStore(std::string_view path, std::string_view name, Locator locator,
                       const FileStatus& s1);
  // Whether the source changed since readFrom_ was taken; on the last reading a change is
  // told and noted instead.
  bool sourceChanged(std::string_view path);
  // The name field for an entry name when attributes are kept; empty when it cannot be had.
  std::string plainName(std::string_view name);
  // Writes the attribute record as the last entry of the catalogue.
  void writeAttributeRecord();
  // Stores a file of 4 GiB or more, or one with holes, as its runs of data in pieces of
  // entries that each fit 32 bits; nullopt when it is neither (stored the usual way).
  std::optional<ItemEnd> storeInPieces(std::string_view path, std::string_view name,
                                       const FileStatus& s1, AttributeRow row);

  UiServices& ui_;
  std::uint16_t abort_ = 0;
  FileHandle catalogue_;
  std::string cataloguePath_;
  // Entry records not yet in the catalogue's work file: they go there in large pieces
  // (nothing reads that file before the catalogue is written; a recovery reads the journal).
  std::vector<std::uint8_t> catalogueTail_;
  std::uint16_t tree_ = 0;
  std::unique_ptr<ProgressWindow> window_;
  Gauge* fileGauge_ = nullptr;
  Gauge* diskGauge_ = nullptr;
  std::uint32_t entryCount_ = 0;
  std::uint16_t volumeNumber_ = 1;
  std::uint16_t openVolume_ = 0;  // the number of the volume file open
  VolumeFile volume_;
  std::string basePath_;
  std::int64_t diskCapacity_ = 0;
  std::int64_t bytesOnDisk_ = 0;
  // What the progress window tells: source bytes of the items done, of the current file, and
  // of the whole backup (0: not known).
  std::uint64_t sourceDone_ = 0;
  std::uint64_t sourceCurrent_ = 0;
  std::uint64_t sourceTotal_ = 0;
  std::uint8_t compress_ = 0;
  char driveLetter_ = 'a';
  std::uint16_t quickClear_ = 0;
  std::uint16_t setIdentifier_ = 0;
  Scrambler scrambler_;
  SetJournal journal_;
  // Where the syncs of the volumes closed for later are made, in turn, and those volumes, the
  // oldest first: at most two, so a round has the writing of two volumes' time to end (after
  // journal_: a round may hold the work file's descriptor).
  std::array<SyncRound, 2> volumeSyncs_;
  std::size_t nextRound_ = 0;
  std::deque<std::unique_ptr<PendingVolume>> pendingVolumes_;
  // A volume or the work file failed to reach the medium: every later volume is waited for.
  bool mediumFailed_ = false;

  // Free space as last asked of the platform, and the volume length it saw then.
  bool estimateValid_ = false;
  std::int64_t measuredFree_ = 0;
  std::uint64_t measuredAt_ = 0;
  std::uint64_t cluster_ = 512;
  // The last answer was asked on the open volume; an answer asked for a stored form, or for a
  // block in the disk's last blocks, matched the count down from the one before.
  bool measuredOnVolume_ = false;
  bool formsConfirmed_ = false;
  bool blocksConfirmed_ = false;

  std::uint64_t catalogueBytes_ = 0;
  bool checksums_ = true;
  // Short forms given to long names, and every name stored.
  LongName::Allocator shortNames_;
  std::unique_ptr<CompressionAhead> ahead_;
  // Reading ahead, when nothing is compressed.
  std::unique_ptr<CompressionAhead> readAhead_;
  // The NAME field of the entry being added, when its name was shortened.
  std::optional<std::string> longNameField_;
  bool compressEach_ = false;
  // Over the entry records appended so far.
  Crc32 catalogueCrc_;
  Writing writing_ = Writing::FileData;
  bool writeFailed_ = false;
  bool limitReached_ = false;
  bool journalFailureTold_ = false;
  // The file item being stored, open, when it is a regular file; and the buffer it is read
  // through, kept from item to item.
  std::optional<OpenSource> source_;
  std::unique_ptr<std::uint8_t[]> sourceBuffer_;
  std::optional<SourceSnapshot> readFrom_;  // the source as its reading began
  bool lastReading_ = false;
  bool watching_ = false;  // a selection item is being stored
  std::vector<std::string> changed_;
  NameClashes sameNames_;
  // A disk request for the catalogue or the end record was cancelled.
  bool finishRefused_ = false;
  std::optional<bool> finished_;
  // Present when attributes are kept.
  std::unique_ptr<AttributeCollector> attributes_;
  // A field that marks the entry being added (the attribute record's).
  std::optional<std::string> markField_;
  std::string lastCause_;
  std::optional<std::uint64_t> lastLength_;
  // The status and access time of the file a worker compressed for the item being stored,
  // as the worker found them before reading it.
  std::optional<std::pair<struct stat, struct timespec>> compressedAhead_;
  std::function<bool(int, const std::vector<std::string>&)> replaceOlderSet_;
  bool declined_ = false;
  std::optional<std::string> compressionEndedBy_;
  std::uint32_t rawAfterCompression_ = 0;
};

}  // namespace pavek
