#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pavek {

// What setup copies into the dialog's controls once: zeros at every start, so the boxes are
// unchecked and the lists, the drive box and the size box are empty.
struct pavekTDLGClientXfer {
  struct ListData {
    std::vector<std::string> items;
    std::vector<int> selected;
  };
  ListData FileBrow;
  ListData VolBrow;
  ListData Selected;
  std::uint16_t ProtectCheck = 0;
  std::uint16_t CompressCheck = 0;
  ListData DriveCombo;
  std::uint16_t FormatCheck = 0;
  std::uint16_t TreeCheck = 0;
  std::uint16_t RecurseCheck = 0;
  std::string SizeBox;
};

}  // namespace pavek
