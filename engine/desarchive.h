#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue_file.h"
#include "engine/crc32.h"
#include "engine/entry_failure.h"
#include "engine/expansion_ahead.h"
#include "engine/extra_fields.h"
#include "engine/form_starts.h"
#include "engine/last_volume_finder.h"
#include "engine/restore_destination.h"
#include "engine/scrambler.h"
#include "engine/set_format.h"
#include "engine/set_volumes.h"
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
  // Threads that expand and check the stored forms of a plan (see planAhead) ahead of their
  // turn (1: none, every form is read and expanded at its turn; 0: one per core, at most 8).
  unsigned threads = 0;
};

// A stored form a restore or a test will ask for, with the length its entry gives the file
// (0: none given).
struct PlannedForm {
  Locator locator;
  std::uint64_t length = 0;
};

// Stored forms up to this length are read into memory, at their turn (compressed ones) or ahead
// of it, and expanded from there; larger ones are expanded as they are read.
inline constexpr std::uint32_t kFormInMemoryUpTo = 4 << 20;

// Reads a backup set back: the constructor opens the set (LastVolumeFinder finds its last
// volume, end record and code; the catalogue is then extracted into a work file); the main
// dialog then reads the entries and extracts or tests the ones it wants, through SetVolumes
// and RestoreDestination.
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
  bool gaveUp() const { return openResult_ == OpenResult::Cancelled; }
  // How the last attempt to open a set ended.
  OpenResult openResult() const { return openResult_; }
  // 'P' or 'A', from the end marker.
  char origin() const { return origin_; }
  // Once opened: the set's identifier and its volumes' name ("pak").
  std::uint16_t setIdentifier() const { return volumes_.setIdentifier(); }
  const std::string& archiveName() const { return volumes_.archiveName(); }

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
  const RestoreOptions& restoreOptions() const { return options_; }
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
  // beforePlacing, when given, is called with the file's descriptor once its bytes are all
  // written and before it takes its place (its owner, mode and times are set there).
  ExtractResult ExtractEntryAt(const Locator& locator, std::string_view shownName,
                               const std::string& hostFile, const FileStatus* status,
                               const ExtraFields* extra = nullptr,
                               const std::function<void(int)>& beforePlacing = {});
  // Restores one stored form as ExtractEntryAt does into a new file made as `name` in the open
  // directory (hostFile is the same place by its path), never over an entry there; a failed
  // restore removes it, and beforePlacing gets its descriptor once its bytes are whole and
  // checked. nullopt when the name is taken or the file cannot be made: nothing was done, and
  // ExtractEntryAt does the rest.
  std::optional<ExtractResult> ExtractNewEntry(const Locator& locator, std::string_view shownName,
                                               int directory, const std::string& name,
                                               const std::string& hostFile,
                                               const FileStatus* status, const ExtraFields* extra,
                                               const std::function<void(int)>& beforePlacing);
  // The bytes an entry stands for, read and checked as a restore would, in memory only;
  // nullopt (the user was told) when they cannot be had.
  std::optional<std::vector<std::uint8_t>> ReadEntryBytes(const CatalogueEntry& entry);
  // Reads and checks one entry as ExtractEntry does, writing nothing at any destination;
  // a compressed entry is expanded in memory and only checked.
  ExtractResult TestEntry(const Locator& locator, std::string_view name, const FileStatus* status,
                          const ExtraFields* extra = nullptr);
  // The stored forms the next extractions (or tests, with testing) will ask for, in that
  // order. With more than one thread and a compressed form among them, the ones lying whole
  // on the disk in the drive are read ahead into memory, within a byte budget, and expanded
  // and checked on workers while the ones before are written; each is still told, placed and
  // counted at its own turn, as it would be without the plan, and a disk is asked for only at
  // the turn of the form that needs it. A form asked for out of this order is read at its turn; the
  // forms of the plan before it are then forgotten. An empty plan ends reading ahead.
  void planAhead(std::vector<PlannedForm> forms, bool testing);
  // Why the last ExtractEntry or TestEntry did not answer Done (the user was told).
  EntryFailure LastFailure() const { return failure_; }

 private:
  // Where one restore writes.
  struct Target {
    std::string shownName;                        // names the entry in messages
    const FileStatus* status = nullptr;           // read-only bit and length, when given
    std::string root;                             // host path of the destination directory
    std::vector<std::string> parts;               // the entry's components below root
    std::size_t directories = 0;                  // how many leading parts are directories to make
    std::string file;                             // host path of the file; empty: none
    bool catalogue = false;                       // the catalogue into its work file
    bool testOnly = false;                        // read and check only
    bool hasData = false;                         // for a test: the entry names a file
    std::vector<std::uint8_t>* memory = nullptr;  // the bytes, checked, instead of a file
    std::optional<std::uint32_t> crc;             // what the restored bytes must give, when known
    // Called on the written file before it takes its place (see ExtractEntryAt).
    std::function<void(int)> beforePlacing;
    // A new file made as `leaf` in the open `directory`, removed unless it ends whole.
    FileHandle* made = nullptr;
    int directory = -1;
    std::string leaf;
  };
  // What one restore writes into: the file that takes the destination's place (or the
  // catalogue work file); nothing for a test.
  struct Outputs {
    FileHandle final;
    void discardAll();
  };

  OpenResult OpenSet(char driveLetter);
  OpenResult extractCatalogue(const LastVolume& last);

  ExtractResult restore(const Locator& locator, const Target& target);
  ExtractResult place(const Target& target, Outputs& out);
  // Opens what a restore with data writes into; None or why not.
  EntryFailure openOutputs(const Target& target, Outputs& out);
  // Reads a form whole into memory and expands it there into target.memory.
  EntryFailure readIntoMemory(const Locator& locator, const Target& target, std::uint64_t& length);
  // Copies a raw form to its file, or a compressed one into memory, checking a raw form's
  // checksum.
  EntryFailure copyWhole(const Locator& locator, const Target& target, std::uint8_t* memory,
                         Outputs& out);
  // Expands a compressed form, from memory when inMemory holds it, else as it is read; length
  // receives the expanded length.
  EntryFailure expand(const Locator& locator, const Target& target, const std::uint8_t* inMemory,
                      Outputs& out, std::uint64_t& length);
  // Copies the entry's stored form, unscrambled, to output or into memory (room for its
  // whole length) where given, and into crc; with none of them it is only read.
  // crc, when given, receives the bytes as they are copied.
  EntryFailure copyStoredForm(const Locator& locator, FileHandle* output,
                              std::uint8_t* memory = nullptr, Crc32* crc = nullptr);
  bool lengthMatches(const Target& target, std::uint64_t length) const;
  // The form read ahead for this turn, taken out of those held, when there is one the target
  // can use; the plan's forms before it are forgotten.
  std::shared_ptr<FormAhead> takeAhead(const Locator& locator, const Target& target);
  // Reads the plan's next forms that lie whole in the open volume, as the budget allows.
  void readAhead();
  // Does with a form read ahead what reading it and expanding it here would have done.
  EntryFailure useAhead(FormAhead& form, const Locator& locator, const Target& target, Outputs& out,
                        std::uint64_t& length);
  // Errors of a write that found no room or no medium, as opposed to a damaged stream.
  static bool noRoomLeft(int error);
  // An entry that is no directory entry and whose name gives no file name ("", ".", "\\"
  // with data): it can be restored as nothing.
  static bool namesNoFile(const Locator& locator, std::string_view shown);
  void pieceRead(std::size_t bytes);
  void updateGauges();
  void showEntry(const std::string& shown);
  ExtractResult stopped();
  // Tells the user why the entry (or the catalogue) failed and answers Stopped or
  // NotCreatable.
  ExtractResult fail(EntryFailure failure, const Target& target);
  bool abortSet() const { return abort_ != 0; }

  UiServices& ui_;
  std::uint16_t abort_ = 0;
  std::uint64_t restored_ = 0;
  std::string cataloguePath_;
  CatalogueFile catalogue_;
  std::unique_ptr<ProgressWindow> window_;
  Gauge* overallGauge_ = nullptr;
  Gauge* volumeGauge_ = nullptr;
  bool onScreen_ = false;
  std::uint32_t total_ = 0;
  std::uint32_t entryCount_ = 0;
  std::uint32_t countedEntries_ = 0;
  OpenResult openResult_ = OpenResult::NoSet;
  std::uint32_t entriesRead_ = 0;
  char origin_ = 'P';
  char driveLetter_ = 'a';
  Scrambler scrambler_;
  RestoreOptions options_;
  int overallShown_ = -1;
  int volumeShown_ = -1;
  EntryFailure failure_ = EntryFailure::None;
  // The volume of the stored form being restored, and the errno of a failed write, for the
  // notice of a failure.
  int noticeVolume_ = 0;
  int writeErrno_ = 0;
  std::string linkMet_;  // the link an entry's way met (told with ELOOP as the cause)
  LastVolumeFinder finder_;
  SetVolumes volumes_;
  RestoreDestination destination_;
  // Where the stored forms read about so far begin, and the end record.
  FormStarts starts_;
  // The plan of planAhead, where reading ahead is in it, and the forms read ahead.
  std::vector<PlannedForm> plan_;
  std::vector<std::pair<Locator, std::size_t>> planOrder_;  // by place, for a form's index
  std::size_t planNext_ = 0;
  bool planTesting_ = false;
  Scrambler aheadScrambler_;
  std::unique_ptr<ExpansionAhead> ahead_;
  unsigned aheadThreads_ = 0;
};

}  // namespace pavek
