#include "cli/backup_target.h"

#include <cstdio>
#include <system_error>

#include "cli/drive_target.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "platform/durability.h"
#include "platform/fat_image.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace fs = std::filesystem;

int BackupTarget::locate(const std::string& toText, bool images, const DiskSize& diskSize,
                         const fs::path& root) {
  std::error_code ec;
  // --to removable:N or device:/dev/sdX: the disks of a removable drive, each asked for.
  if (!images && namesDrive(toText)) {
    if (diskSize) {
      return HelpText::usageError("backup", tx("--disk-size ne sert pas avec un lecteur amovible"));
    }
    std::string error;
    medium_ = driveNamed(kTargetDrive, toText, &error);
    if (!medium_) return HelpText::usageError("backup", error);
    medium_->letter = kTargetDrive;
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string()), *medium_}));
    DriveTable::resolve(kTargetDrive, {1, true, {}, true});
    target_ = DriveTable::current().find(kTargetDrive)->root;
    if (target_.empty()) {
      std::fputs(
          fillIn(tx("pavek-cli backup : %1\n"), noMediumText(kTargetDrive, toText, true)).c_str(),
          stderr);
      return kFailedStatus;
    }
    return kGoOn;
  }
  target_ = fs::weakly_canonical(fs::absolute(toText), ec);
  // Made when it is not there, as restore makes DEST.
  if (!ec && !fs::exists(fs::symlink_status(target_, ec))) {
    fs::create_directories(target_, ec);
    if (ec) {
      std::fputs(fillIn(tx("pavek-cli backup : impossible de créer le répertoire %1 : %2\n"),
                        target_.string(), ec.message())
                     .c_str(),
                 stderr);
      return kFailedStatus;
    }
  }
  if (ec || !fs::is_directory(target_)) {
    return HelpText::usageError("backup", tx("le répertoire cible n'existe pas"));
  }
  return kGoOn;
}

int BackupTarget::mount(const fs::path& root, bool images, const DiskSize& diskSize) {
  // With --disk-size the target is a shelf: every volume is written on a fresh simulated disk,
  // and a disk taken out is emptied into DIR, so all volumes end up side by side there.
  const Drive source(kSourceDrive, root.string());
  if (images) {
    imageDrive_ =
        std::make_shared<ImageDrive>(target_.string(), FatImage::kilobytesOf(diskSize->first));
    if (!imageDrive_->ok()) {
      std::fputs(
          tx("Erreur : impossible de préparer le disk dans le répertoire temporaire\n").c_str(),
          stderr);
      return kFailedStatus;
    }
    DriveTable::setCurrent(
        DriveTable({source, Drive(kTargetDrive, imageDrive_, diskSize->first, diskSize->second)}));
  } else if (diskSize) {
    shelf_ = std::make_shared<ShelfDrive>(target_.string(), ShelfLayout::OneFolder);
    if (!shelf_->ok()) {
      std::fputs(tx("Erreur : impossible de préparer le disk dans le répertoire cible\n").c_str(),
                 stderr);
      return kFailedStatus;
    }
    DriveTable::setCurrent(
        DriveTable({source, Drive(kTargetDrive, shelf_, diskSize->first, diskSize->second)}));
  } else if (medium_) {
    DriveTable::setCurrent(DriveTable({source, *medium_}));
    DriveTable::resolve(kTargetDrive, {1, true, {}, true});
  } else {
    DriveTable::setCurrent(DriveTable({source, Drive(kTargetDrive, target_.string())}));
  }
  return kGoOn;
}

std::string BackupTarget::volumeFolder() const {
  if (shelf_) return shelf_->inDrive();
  if (imageDrive_) return imageDrive_->locate({DiskWanted::kAsItIs, false, {}, false});
  return target_.string();
}

std::string BackupTarget::diskNow() const {
  return medium_ ? DriveTable::current().find(kTargetDrive)->root : target_.string();
}

bool BackupTarget::takeOut(const fs::path& root) {
  bool ok = true;
  if (imageDrive_) {
    imageDrive_->takeOut();
    for (const auto& fault : imageDrive_->faults()) {
      std::fputs(fillIn(tx("Erreur : %1\n"), fault).c_str(), stderr);
      ok = false;
    }
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
    imageDrive_.reset();
  }
  if (shelf_) {
    // The set's work file is gone by now: the last volume's new name must reach the medium
    // before the command ends, or a power cut could leave it in the drive's hidden folder.
    if (!shelf_->takeOut() || !syncDirectory(target_.string())) {
      std::fputs(
          tx("Erreur : le dernier volume n'a pu être placé dans le répertoire cible\n").c_str(),
          stderr);
      ok = false;
    }
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
    shelf_.reset();  // the drive's folder goes with it
  }
  return ok;
}

}  // namespace pavek::cli
