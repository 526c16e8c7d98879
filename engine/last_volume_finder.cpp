#include "engine/last_volume_finder.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/engine_prompts.h"
#include "engine/scrambler.h"
#include "engine/volume_name.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

constexpr std::size_t kStreamBuffer = 256 * 1024;
constexpr std::string_view kOpenFilter = "ARCHIVE|*.001;*.002|TOUT|*.*";

// The value of the digits a text begins with (0 when it begins with none), saturating so that
// a long run of digits cannot overflow.
unsigned leadingNumber(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 100000u);
  }
  return value;
}

// "pak.001" -> extension "001"; empty when the name has no full stop.
std::string_view extensionOf(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot + 1);
}

bool isCandidate(const DirEntry& entry) {
  if ((entry.attributes & attr::kDirectory) != 0) return false;
  const std::string_view ext = extensionOf(entry.name);
  return ext.size() == 3 && leadingNumber(ext) != 0;
}

// The file name of a chosen path, DOS or host.
std::string_view baseName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The one volume file on the disk in the drive, when there is exactly one.
std::optional<std::string> soleCandidate(char driveLetter) {
  std::vector<DirEntry> entries;
  std::string candidate;
  int candidates = 0;
  const std::string root = std::string(1, driveLetter) + ":\\";
  if (listDirectory(root + "*.*", attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive,
                    entries)) {
    for (const auto& entry : entries) {
      if (!isCandidate(entry)) continue;
      candidate = root + entry.name;
      if (++candidates == 2) break;
    }
  }
  if (candidates != 1) return std::nullopt;
  return candidate;
}

}  // namespace

void LastVolumeFinder::chooseFromNowOn(const LastVolume& failed) {
  if (failed.automatic) dialogFromNowOn_ = true;
}

OpenResult LastVolumeFinder::choose(char driveLetter, std::string& taken, LastVolume& found) {
  DriveTable::release(driveLetter);
  // Annuler lets a person without the disk give up, as the file choice does.
  const Answer answer = ui_.requestDisk(tx("Veuillez insérer le dernier disk du backup."),
                                        UiServices::kLastDisk, driveLetter, Buttons::OkCancel);
  ui_.pumpMessages();
  if (answer != Answer::Ok) return OpenResult::Cancelled;
  DriveTable::resolve(driveLetter, {DiskWanted::kLastDisk, false, {}, true});

  const auto candidate = soleCandidate(driveLetter);
  if (!candidate) EnginePrompts::driveProblem(ui_, driveLetter, false);
  found.automatic = candidate.has_value() && !dialogFromNowOn_;
  if (found.automatic) {
    taken = *candidate;
  } else {
    auto chosen = ui_.openFileDialog(kOpenFilter);
    if (!chosen) return OpenResult::Cancelled;
    taken = std::move(*chosen);
  }
  return OpenResult::Opened;
}

OpenResult LastVolumeFinder::read(const std::string& taken, LastVolume& found) {
  // A disk whose one candidate is damaged must not keep the user from choosing another file.
  auto notReadable = [&] {
    chooseFromNowOn(found);
    ui_.notify({NoticeKind::NotASet, taken});
    ui_.messageBox(fillIn(tx("Le fichier %1 n'est pas un backup lisible."), taken), tx("ERREUR"),
                   Buttons::Ok, Icon::Warning);
    ui_.pumpMessages();
    return OpenResult::NoSet;
  };

  FileHandle file = FileHandle::open(taken, "rb");
  if (!file) return notReadable();
  file.setBuffer(kStreamBuffer);
  const auto end = findCatalogue(file);
  if (!end) return notReadable();
  std::string code;
  if (!end->codeCheck.empty()) {
    code = EnginePrompts::askCode(ui_, EnginePrompts::kReaderCodeChars);
    if (!Scrambler::codeMatches(end->codeCheck, code)) {
      ui_.notify({NoticeKind::CodeRefused, taken});
      ui_.messageBox(tx("Code invalide ... "), tx("Requete"), Buttons::Ok, Icon::None);
      return OpenResult::CodeRefused;
    }
  }
  const std::string_view name = baseName(taken);
  const std::size_t dot = name.rfind('.');
  const unsigned number = leadingNumber(extensionOf(name));
  if (dot == std::string_view::npos || number == 0 || number > kMaxVolume ||
      end->catalogue.volume > number) {
    return notReadable();
  }
  found.file = std::move(file);
  found.end = *end;
  found.code = std::move(code);
  found.archiveName = std::string(name.substr(0, dot));
  found.number = static_cast<std::uint16_t>(number);
  return OpenResult::Opened;
}

}  // namespace pavek
