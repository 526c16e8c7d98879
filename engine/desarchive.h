#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/crc32.h"
#include "engine/extra_fields.h"
#include "engine/scrambler.h"
#include "engine/set_format.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"
#include "platform/progress_window.h"
#include "platform/ui_services.h"

namespace pavek {

// How ExtractEntry ended.
enum class ExtractResult {
  Done,          // restored, or a directory entry whose directories were made
  NotCreatable,  // the destination could not be written, or the entry is damaged; the user
                 // was told
  Stopped,       // the user asked to stop
  KeptExisting,  // the destination existed and keepExisting left it as it was
};

// What a restore does beyond the format's rules, for the command line.
struct RestoreOptions {
  // Set each restored file's modification time from its status record (sets of this
  // program's origin only: others carry no times of their own).
  bool times = false;
  // Leave a destination that already exists as it is.
  bool keepExisting = false;
};

// How one attempt to open a set ended.
enum class OpenResult {
  Opened,
  Cancelled,    // the user gave up the file choice or a disk request
  NoSet,        // the file taken is no readable set
  CodeRefused,  // the typed code does not match the set
};

// Why the last ExtractEntry or TestEntry did not answer Done (the user was told).
enum class EntryFailure {
  None,
  Stopped,
  Damaged,        // the stored form is cut short, missing, does not expand or has the wrong length
  UnknownMethod,  // stored in a way this reader does not know
  NotCreatable,   // the destination cannot be created or replaced
  WriteFailed,    // writing the destination failed (a full disk, for example)
  TemporaryFull,  // the temporary directory has no room (or cannot be used)
};

// Reads a backup set back: the constructor finds the set on its last disk, checks the code and
// extracts the catalogue; the main dialog then reads the entries and extracts the ones it wants.
class Desarchive {
 public:
  // Returns when a set is open (refused == 0), the code was wrong (refused == 1), or the user
  // gave up opening (refused == 1 and gaveUp()).
  Desarchive(UiServices& ui, char driveLetter);
  ~Desarchive();
  Desarchive(const Desarchive&) = delete;
  Desarchive& operator=(const Desarchive&) = delete;

  // 1 when the set may not be used: wrong code, or opening given up.
  std::uint16_t refused = 0;
  // Cancel in the file choice (or at a disk request for the catalogue): no set was opened.
  bool gaveUp() const { return gaveUp_; }
  // How the last attempt to open a set ended.
  OpenResult openResult() const { return openResult_; }
  // 'P' or 'A', from the end marker.
  char origin() const { return origin_; }

  // The entry count of the end record, bounded by what the extracted catalogue can hold.
  std::uint32_t EntryCount() const;
  // The entry count as the end record gives it.
  std::uint32_t CountedEntries() const { return catalogue_ ? countedEntries_ : 0; }
  // Bytes of the catalogue not read by the entries read so far.
  std::uint64_t CatalogueLeftover() const;
  // The next catalogue entry, in catalogue order; false when it cannot be read. Names that are
  // not UTF-8 are taken as Windows-1252.
  bool ReadNextEntry(Locator& locator, std::string& name, FileStatus& status);
  bool ReadNextEntry(CatalogueEntry& entry);
  void SetTotal(std::uint32_t total) { total_ = total; }
  void setRestoreOptions(RestoreOptions options) { options_ = options; }
  void ShowProgress();
  void HideProgress();
  // Restores one stored form into destinationDirectory (ending with a backslash). Whatever
  // lies below that directory is created with the exact names of the entry. The file is
  // written beside its destination and takes its place only once it is whole and its length
  // is the one status gives, so a failed restore leaves the file it would replace untouched.
  // extra, when given, holds the entry's fields: a checksum there must match the restored
  // bytes, or the entry is damaged.
  ExtractResult ExtractEntry(const Locator& locator, std::string_view name,
                             std::string_view destinationDirectory, int tree,
                             const FileStatus* status, const ExtraFields* extra = nullptr);
  // Restores one stored form as ExtractEntry does, into the host file hostFile exactly
  // (the caller made its directory and chose the name); shownName names it in messages.
  ExtractResult ExtractEntryAt(const Locator& locator, std::string_view shownName,
                               const std::string& hostFile, const FileStatus* status,
                               const ExtraFields* extra = nullptr);
  // The bytes an entry stands for, read and checked as a restore would; nullopt (the user was
  // told) when they cannot be had.
  std::optional<std::vector<std::uint8_t>> ReadEntryBytes(const CatalogueEntry& entry);
  // Reads and checks one entry as ExtractEntry does, writing nothing at any destination;
  // a compressed entry is expanded aside in the temporary directory and removed again.
  ExtractResult TestEntry(const Locator& locator, std::string_view name, const FileStatus* status,
                          const ExtraFields* extra = nullptr);
  EntryFailure LastFailure() const { return failure_; }

 private:
  enum class Copy { Done, Stopped, Damaged, WriteFailed };
  // Where one restore writes.
  struct Target {
    std::string shownName;               // names the entry in messages
    const FileStatus* status = nullptr;  // read-only bit and length, when given
    std::string root;                    // host path of the destination directory
    std::vector<std::string> parts;      // the entry's components below root
    std::size_t directories = 0;         // how many leading parts are directories to make
    std::string file;                    // host path of the file; empty: none
    bool catalogue = false;              // the catalogue into its work file
    bool testOnly = false;               // read and check only
    bool hasData = false;                // for a test: the entry names a file
    std::optional<std::uint32_t> crc;    // what the restored bytes must give, when known
  };

  OpenResult OpenSet(char driveLetter);
  bool OpenVolumeForReading();

  ExtractResult restore(const Locator& locator, const Target& target);
  // Copies the entry's stored form, unscrambled, to output or into memory (room for its
  // whole length) where given, and into crc; with none of them it is only read.
  // crc, when given, receives the bytes as they are copied.
  Copy copyStoredForm(const Locator& locator, FileHandle* output, std::uint8_t* memory = nullptr,
                      Crc32* crc = nullptr);
  // Reads the next pieces of a stored form of which remaining bytes are left into `into`,
  // as many as capacity takes, and counts them in filled; kept ones are unscrambled.
  Copy readPieces(std::uint32_t& remaining, std::uint8_t* into, std::size_t capacity,
                  std::size_t& filled, bool keep);
  bool lengthMatches(const Target& target, std::uint64_t length) const;
  // Makes sure the volume file of number is open; false when the user cancelled, or, with
  // stopOnAbort, confirmed a stop at the request.
  bool insertVolume(std::uint16_t number, bool stopOnAbort = false);
  bool volumeExists(std::uint32_t number) const;
  void closeVolume();
  void updateGauges();
  void showEntry(const std::string& shown);
  std::optional<std::string> destinationRoot(std::string_view destinationDirectory);
  // Whether one of the first count parts below root is a symbolic link.
  bool passesThroughLink(const std::string& root, const std::vector<std::string>& parts,
                         std::size_t count);
  void makeDirectories(const std::string& root, const std::vector<std::string>& parts,
                       std::size_t count);
  ExtractResult stopped();
  void damaged(std::string_view shownName, bool catalogue);
  void unknownMethod(std::string_view shownName, bool catalogue);
  void notCreatable();
  void writeFailed(std::string_view shownName);
  void temporaryFull();
  bool abortSet() const { return abort_ != 0; }

  UiServices& ui_;
  std::uint16_t abort_ = 0;
  std::uint64_t restored_ = 0;
  std::string cataloguePath_;
  FileHandle catalogue_;
  FileStatus catalogueStatus_;
  std::uint16_t setIdentifier_ = 0;
  std::unique_ptr<ProgressWindow> window_;
  Gauge* overallGauge_ = nullptr;
  Gauge* volumeGauge_ = nullptr;
  bool onScreen_ = false;
  std::string archiveName_;
  std::uint16_t volumeNumber_ = 0;
  std::uint16_t lastVolume_ = 0;
  std::uint64_t position_ = 0;
  FileHandle volume_;
  // Where the next read of the volume file starts, when known: a stored form that starts
  // there needs no seek (which would drop the stream's buffer).
  std::optional<std::uint64_t> readAt_;
  std::uint32_t total_ = 0;
  std::uint64_t volumeLength_ = 0;
  std::uint32_t entryCount_ = 0;
  std::uint32_t countedEntries_ = 0;
  OpenResult openResult_ = OpenResult::NoSet;
  std::uint32_t entriesRead_ = 0;
  char origin_ = 'P';
  char driveLetter_ = 'a';
  Scrambler scrambler_;
  RestoreOptions options_;
  bool gaveUp_ = false;
  bool dialogFromNowOn_ = false;
  int overallShown_ = -1;
  int volumeShown_ = -1;
  EntryFailure failure_ = EntryFailure::None;
  // The destination directory last resolved, and the directories known to be real ones.
  std::string rootDos_;
  std::string rootHost_;
  std::unordered_set<std::string> knownDirectories_;
};

}  // namespace pavek
