#pragma once

namespace pavek {

// The controls of dialog template 2000 by their IDs. The static texts and the group shade
// share Static: no command reaches them.
enum class ControlId : int {
  Static = -1,
  VolBrow = 101,
  Backup = 102,
  Restore = 103,
  FileBrow = 104,
  CompressCheck = 105,
  ProtectCheck = 106,
  Quit = 107,
  Selected = 108,
  RemoveSelected = 109,  // "Efface sélect."
  ClearAll = 110,        // "Efface tout"
  RefreshFiles = 111,    // "Rafraichit"
  ExpandSelected = 112,  // "Etendre select."
  ExpandAll = 113,       // "Etendre tout"
  FormatCheck = 114,
  ArchiveName = 115,  // "Nom archive"
  RecurseCheck = 116,
  TreeCheck = 117,
  DriveCombo = 118,
  LoadSelection = 119,  // "Charge select."
  SaveSelection = 120,  // "Sauve select."
  Logo = 122,
  SizeBox = 123,
  Help = 124,          // "?"
  ComputeTotal = 125,  // "C"
  About = 998,         // "A propos"
};

// The commands of menu 300 "&Gest. Fichier".
enum class MenuCommandId : int {
  RenameFiles = 301,
  EraseFiles = 302,
  NewDirectory = 303,
  ShowAttributes = 304,
  CopyFiles = 305,
  MoveFiles = 306,
};

constexpr int toInt(ControlId id) {
  return static_cast<int>(id);
}
constexpr int toInt(MenuCommandId id) {
  return static_cast<int>(id);
}

}  // namespace pavek
