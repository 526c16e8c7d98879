#include "set_opening.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "drive_table.h"
#include "exit_status.h"
#include "volume_name.h"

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
  auto name = volumeName(kSetDrive, stem_, volume);
  if (!name) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder_) / name->substr(3), ec);
}

int SetOpening::open(std::optional<std::string> code) {
  std::error_code ec;
  if (number_ < 1 || !fs::is_regular_file(lastVolume_, ec)) {
    std::fprintf(stderr, "Erreur : %s n'est pas le dernier volume d'un backup.\n",
                 lastVolume_.c_str());
    return kRefusedStatus;
  }
  std::vector<Drive> drives{Drive(kSetDrive, folder_)};
  if (destination_) drives.emplace_back('c', *destination_);
  DriveTable::setCurrent(DriveTable(std::move(drives)));

  ui_ = std::make_unique<CliUi>(std::move(code));
  ui_->setDiskReady([this](int volume) { return volumePresent(volume); });
  ui_->setFileChoice(std::string(1, kSetDrive) + ":\\" + fs::path(lastVolume_).filename().string());
  {
    QuietStdout quiet;
    set_ = std::make_unique<OpenedSet>(*ui_, kSetDrive);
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
