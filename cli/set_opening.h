#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "engine/opened_set.h"
#include "engine/set_format.h"
#include "platform/drive_table.h"
#include "platform/image_drive.h"

namespace pavek::cli {

// A set opened from its last volume named on the command line: the folder holding it is drive
// a:, where every other volume is looked for.
class SetOpening {
 public:
  static constexpr char kSetDrive = 'a';

  // lastVolume is a host path, a floppy image holding the last volume (the other volumes are
  // then looked for among the images of its folder), or a removable drive holding the last disk
  // ("removable:1", "device:/dev/sdb"); destination, when given, becomes drive c:.
  SetOpening(std::string lastVolume, std::optional<std::string> destination = std::nullopt);

  // Opens the set and reads its catalogue. Answers 0, or the exit status after a message on
  // standard error (no readable set, refused code, missing code).
  int open(std::optional<std::string> code);

  // Entries are written into folder: a failed one is then reported with its real cause when
  // that folder or the temporary directory cannot take it. entry is the one being extracted.
  void setEntryFolder(std::string folder) { entryFolder_ = std::move(folder); }
  // Whether entries go below the folder with their directories (--tree).
  void setEntryTree(bool tree) { entryTree_ = tree; }
  void setCurrentEntry(const CatalogueEntry* entry) {
    current_ = entry;
    causeShown_ = false;
  }
  // Whether a line naming the cause of the current entry's failure was shown.
  bool causeShown() const { return causeShown_; }

  // After open: the last volume's host path and the volumes' name ("pak").
  const std::string& lastVolumePath() const { return lastVolume_; }
  const std::string& setName() const { return stem_; }
  CliUi& ui() { return *ui_; }
  OpenedSet& set() { return *set_; }
  Desarchive& reader() { return set_->reader(); }
  const std::vector<CatalogueEntry>& entries() const { return set_->entries(); }
  char origin() const { return set_->origin(); }  // 'P' or 'A'
  // An entry count lowered by damage leaves catalogue bytes unread after the last entry: says
  // how many on standard error; false when there are some.
  bool tellLeftover();
  // A damaged attribute record leaves the set's links, FIFOs, empty directories, modes and
  // times behind: says so on standard error; false when it is so.
  bool tellLostAttributes();
  // The DOS directory entries are restored into ("c:\").
  std::string destinationDirectory() const { return "c:\\"; }

 private:
  bool volumePresent(int volume) const;
  // Why volume n of a set in a folder cannot be read, naming its path; empty for images and
  // drives.
  std::string whyMissing(int volume) const;
  int openImage();
  // " : donnez le dernier, PATH" when a volume of a higher number lies beside the one given,
  // a general word when the one given is not there, else empty.
  std::string lastVolumeHint() const;
  // The first link on the way from the entry folder to the current entry's file.
  std::string linkOnTheWay() const;
  int openDrive();
  void takeLastVolume(const std::string& root, const std::string& name);
  // The line naming the real cause of a failure the notice tells of, when one can be found.
  std::optional<std::string> causeOf(const Notice& notice, std::string_view caption);

  std::string lastVolume_;
  std::string folder_;
  std::string stem_;
  int number_ = 0;
  std::optional<std::string> destination_;
  std::shared_ptr<ImageDrive> images_;  // the set is read from floppy images
  std::optional<Drive> drive_;          // or from a removable drive ("device:/dev/sdb")
  std::string driveText_;
  std::string driveError_;
  std::unique_ptr<CliUi> ui_;
  std::unique_ptr<OpenedSet> set_;
  std::string entryFolder_;
  bool entryTree_ = false;
  const CatalogueEntry* current_ = nullptr;
  bool causeShown_ = false;
};

}  // namespace pavek::cli
