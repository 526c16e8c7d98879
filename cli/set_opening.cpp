#include "cli/set_opening.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/private_temporary_directory.h"
#include "cli/stop_signals.h"
#include "engine/volume_name.h"
#include "platform/drive_table.h"

namespace pavek::cli {

namespace fs = std::filesystem;

SetOpening::SetOpening(std::string lastVolume, std::optional<std::string> destination)
    : lastVolume_(std::move(lastVolume)), destination_(std::move(destination)) {
  const fs::path path = fs::absolute(lastVolume_).lexically_normal();
  folder_ = path.parent_path().string();
  stem_ = path.stem().string();
  const std::string ext = path.extension().string();  // ".003"
  if (ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[1])) &&
      std::isdigit(static_cast<unsigned char>(ext[2])) &&
      std::isdigit(static_cast<unsigned char>(ext[3]))) {
    number_ = std::stoi(ext.substr(1));
  }
  lastVolume_ = path.string();
}

bool SetOpening::volumePresent(int volume) const {
  if (images_) return true;  // the drive finds the image that holds it
  auto name = volumeName(kSetDrive, stem_, volume);
  if (!name) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder_) / name->substr(3), ec);
}

std::optional<std::string> SetOpening::causeOf(std::string_view text, std::string_view caption) {
  const std::string temporary = PrivateTemporaryDirectory::path().empty()
                                    ? std::string(fs::temp_directory_path().string())
                                    : PrivateTemporaryDirectory::path();
  if (current_ == nullptr) {
    if (text != "Le catalogue du backup est endommagé.") return std::nullopt;
    auto cause = FailureCause::ofFolder(temporary);
    if (!cause) return std::nullopt;
    return std::string(caption) + " : le catalogue ne peut être extrait : " + *cause + " (" +
           temporary + ")";
  }
  const bool failedEntry = text.find(" est endommagé, il n'est pas restauré.") != text.npos ||
                           text.rfind("Erreur d'écriture du fichier ", 0) == 0 ||
                           text == "Impossible d'ouvrir la destination.";
  if (!failedEntry || entryFolder_.empty()) return std::nullopt;
  constexpr std::uint64_t kSlack = 4096;
  const auto size =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(current_->status.st_size));
  std::string where = entryFolder_;
  auto cause = FailureCause::ofFolder(entryFolder_, size + kSlack);
  if (!cause && current_->locator.method != 0) {
    where = temporary;
    cause = FailureCause::ofFolder(temporary, current_->locator.storedLength + kSlack);
  }
  if (!cause) return std::nullopt;
  causeShown_ = true;
  return std::string(caption) + " : " + current_->name + " n'est pas restauré : " + *cause + " (" +
         where + ")";
}

// The last volume on an image is the volume file of the highest number in its root folder.
int SetOpening::openImage() {
  images_ = std::make_shared<ImageDrive>(folder_, 1440);
  if (!images_->ok() || !images_->insert(lastVolume_)) {
    const std::string why = images_->faults().empty() ? "" : " (" + images_->faults().back() + ")";
    std::fprintf(stderr,
                 "Erreur : %s n'est ni le dernier volume d'un backup ni une image de disquette "
                 "lisible%s.\n",
                 lastVolume_.c_str(), why.c_str());
    return kRefusedStatus;
  }
  const std::string root = images_->locate({DiskWanted::kAsItIs, false, {}, false});
  std::string best;
  int bestNumber = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    if (ext.size() != 4 || ext.find_first_not_of("0123456789", 1) != std::string::npos) continue;
    const int n = std::stoi(ext.substr(1));
    if (n > bestNumber || (n == bestNumber && name < best)) {
      best = name;
      bestNumber = n;
    }
  }
  if (bestNumber < 1) {
    std::fprintf(stderr, "Erreur : l'image %s ne contient aucun volume de backup.\n",
                 lastVolume_.c_str());
    return kRefusedStatus;
  }
  stem_ = fs::path(best).stem().string();
  number_ = bestNumber;
  lastVolume_ = root + "/" + best;
  return 0;
}

int SetOpening::open(std::optional<std::string> code) {
  std::error_code ec;
  if (number_ < 1 && fs::is_regular_file(lastVolume_, ec)) {
    if (const int status = openImage(); status != 0) return status;
  }
  if (number_ < 1 || !fs::is_regular_file(lastVolume_, ec)) {
    std::fprintf(stderr, "Erreur : %s n'est pas le dernier volume d'un backup.\n",
                 lastVolume_.c_str());
    return kRefusedStatus;
  }
  std::vector<Drive> drives{images_ ? Drive(kSetDrive, images_) : Drive(kSetDrive, folder_)};
  if (destination_) drives.emplace_back('c', *destination_);
  DriveTable::setCurrent(DriveTable(std::move(drives)));

  ui_ = std::make_unique<CliUi>(std::move(code));
  ui_->setDiskReady([this](int volume) { return volumePresent(volume); });
  ui_->setMessageFilter(
      [this](std::string_view text, std::string_view caption) { return causeOf(text, caption); });
  ui_->setFileChoice(std::string(1, kSetDrive) + ":\\" + fs::path(lastVolume_).filename().string());
  set_ = std::make_unique<OpenedSet>(*ui_, kSetDrive);
  if (StopSignals::requested()) {
    std::fputs("Erreur : interrompu avant la lecture du catalogue.\n", stderr);
    return kFailedStatus;
  }
  if (!set_->isOpen()) {
    std::fputs(set_->result() == OpenResult::CodeRefused ? "Erreur : code refusé.\n"
                                                         : "Erreur : aucun backup lisible.\n",
               stderr);
    return kRefusedStatus;
  }
  if (!set_->catalogueComplete()) {
    std::fprintf(stderr, "Erreur : catalogue illisible après %zu entrées.\n",
                 set_->entries().size());
    return kFailedStatus;
  }
  return 0;
}

}  // namespace pavek::cli
