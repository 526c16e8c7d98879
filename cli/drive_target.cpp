/*
 * Recognises a drive given in place of a folder or volume, turns it into a Drive, words the
 * message for a drive without a usable disk, and finds the last volume in a folder. The drive
 * syntax itself is checked by DriveTable; here only the prefix is looked at, so a text accepted by
 * namesDrive can still be refused by driveNamed.
 */
#include "cli/drive_target.h"

#include <filesystem>
#include "platform/ui_text.h"

namespace pavek::cli {

namespace fs = std::filesystem;

bool namesDrive(std::string_view text) {
  return text.rfind("removable:", 0) == 0 || text.rfind("device:", 0) == 0;
}

// Builds a table of one entry, letter "=" text, so that the table's own parser does the checking;
// 'a' with "removable:1" is parsed as "a=removable:1".
std::optional<Drive> driveNamed(char letter, std::string_view text, std::string* error) {
  auto table = DriveTable::parse(std::string(1, letter) + "=" + std::string(text), error);
  if (!table || table->find(letter) == nullptr) return std::nullopt;
  return *table->find(letter);
}

std::string noMediumText(char letter, std::string_view text, bool writing) {
  const std::string problem = DriveTable::problem(letter, writing);
  return fillIn(tx("aucun disk utilisable dans %1 : %2"), text,
                problem.empty() ? tx("insérez un disk, puis recommencez.") : problem);
}

// Directory order is unspecified, so equal numbers are settled by the smaller name. An unreadable
// folder gives an empty result. Since bestNumber starts at 0 and no name sorts before the empty
// one, a ".000" file is not chosen.
std::string lastVolumeIn(const std::string& root) {
  std::string best;
  int bestNumber = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    // The extension counts its dot, so size 4 means exactly three digits: ".003" passes, ".3" and
    // ".zip" do not. This also keeps the stoi below from throwing.
    if (ext.size() != 4 || ext.find_first_not_of("0123456789", 1) != std::string::npos) continue;
    if (!it->is_regular_file(ec)) continue;
    const int n = std::stoi(ext.substr(1));
    if (n > bestNumber || (n == bestNumber && name < best)) {
      best = name;
      bestNumber = n;
    }
  }
  return best;
}

}  // namespace pavek::cli
