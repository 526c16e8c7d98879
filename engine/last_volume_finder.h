#pragma once

#include <cstdint>
#include <string>

#include "engine/set_format.h"
#include "platform/file_handle.h"
#include "platform/ui_services.h"

namespace pavek {

// How one attempt to open a set ended.
enum class OpenResult {
  Opened,
  Cancelled,    // the user gave up the file choice or a disk request
  NoSet,        // the file taken is no readable set
  CodeRefused,  // the typed code does not match the set
};

// The last volume of a set, found and accepted: its open file, its end record and the code
// typed for it.
struct LastVolume {
  FileHandle file;
  SetEnd end;
  std::string code;
  std::string archiveName;   // the volume's file name without its extension
  std::uint16_t number = 0;  // the volume number its extension gives
  bool automatic = false;    // taken as the one candidate on the disk, not chosen
};

// The first step of opening a set: asks for the last disk, takes the one volume file on it or
// lets the user choose one, reads its end record and asks for the code of a protected set.
class LastVolumeFinder {
 public:
  explicit LastVolumeFinder(UiServices& ui) : ui_(ui) {}

  // Asks for the last disk (OK and Annuler) and takes the volume file to open into taken;
  // Cancelled when the user gave up the disk request or the file choice, else Opened.
  OpenResult choose(char driveLetter, std::string& taken, LastVolume& found);
  // Reads the end record of the file taken and asks for the code: Opened with found filled
  // in, or why not (the user was told of a file that is no set).
  OpenResult read(const std::string& taken, LastVolume& found);
  // After a failure later in opening a volume taken automatically: from now on the user
  // chooses the file, so that a damaged candidate cannot keep them from another one.
  void chooseFromNowOn(const LastVolume& failed);

 private:
  UiServices& ui_;
  bool dialogFromNowOn_ = false;
};

}  // namespace pavek
