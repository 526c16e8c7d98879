/*
 * Finds the last volume of a backup set, in a folder, on a floppy image or in a removable drive,
 * and opens the set from it. The constructor sorts the name; open() then lets openDrive() or
 * openImage() replace lastVolume_, stem_ and number_ by the volume found, makes the drive table,
 * then the CliUi with its callbacks, then the OpenedSet that works through both. Those callbacks
 * look for further volumes and put a cause to failures, from the entry and folder the caller has
 * set. The two tell methods read set_, so they need an open() that got as far as making it.
 */
#include "cli/set_opening.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "cli/drive_target.h"
#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/stop_signals.h"
#include "engine/volume_name.h"
#include "platform/drive_table.h"
#include "platform/private_temporary_directory.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace fs = std::filesystem;

// A drive that cannot be had leaves drive_ empty and its reason in driveError_, which open()
// prints. For a file, /sets/NAME.003 gives folder_ /sets, stem_ NAME and number_ 3.
SetOpening::SetOpening(std::string lastVolume, std::optional<std::string> destination)
    : lastVolume_(std::move(lastVolume)), destination_(std::move(destination)) {
  if (namesDrive(lastVolume_)) {
    driveText_ = lastVolume_;
    drive_ = driveNamed(kSetDrive, driveText_, &driveError_);
    return;
  }
  const fs::path path = fs::absolute(lastVolume_).lexically_normal();
  folder_ = path.parent_path().string();
  stem_ = path.stem().string();
  const std::string ext = path.extension().string();  // ".003"
  // Exactly three digits count, so std::stoi cannot throw: .txt and .0003 set no number, and .000
  // gives 0, which open() takes for no volume. The casts matter because std::isdigit is undefined
  // for negative chars.
  if (ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[1])) &&
      std::isdigit(static_cast<unsigned char>(ext[2])) &&
      std::isdigit(static_cast<unsigned char>(ext[3]))) {
    number_ = std::stoi(ext.substr(1));
  }
  lastVolume_ = path.string();
}

// volumeName() answers a DOS path, so substr(3) cuts the letter, colon and backslash and leaves a
// name such as NAME.003 to look for on the host.
bool SetOpening::volumePresent(int volume) const {
  if (images_) return true;  // the drive finds the image that holds it
  if (drive_) {
    // The disk asked for may be in the drive already (or the person put it in unasked).
    const auto name = volumeName(kSetDrive, stem_, volume);
    if (!name) return false;
    DriveTable::resolve(kSetDrive, {volume, false, name->substr(3), true});
    const Drive* d = DriveTable::current().find(kSetDrive);
    std::error_code ec;
    if (d != nullptr && !d->root.empty() &&
        fs::is_regular_file(fs::path(d->root) / name->substr(3), ec)) {
      return true;
    }
    DriveTable::release(kSetDrive);  // looked at only: ready to be taken out again
    return false;
  }
  auto name = volumeName(kSetDrive, stem_, volume);
  if (!name) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder_) / name->substr(3), ec);
}

std::string SetOpening::whyMissing(int volume) const {
  if (images_ || drive_) return {};  // a disk of its own: its number says it
  const auto name = volumeName(kSetDrive, stem_, volume);
  if (!name) return {};
  const std::string path = (fs::path(folder_) / name->substr(3)).string();
  std::error_code ec;
  // symlink_status() does not follow links, so a dangling link or a folder of that name is told as
  // no volume, not as a missing disk.
  if (fs::exists(fs::symlink_status(path, ec))) {
    return fillIn(tx("%1 n'est pas un volume de ce backup"), path);
  }
  return fillIn(tx("disk introuvable (%1)"), path);
}

std::optional<std::string> SetOpening::causeOf(const Notice& notice, std::string_view caption) {
  const std::string temporary = PrivateTemporaryDirectory::path().empty()
                                    ? std::string(fs::temp_directory_path().string())
                                    : PrivateTemporaryDirectory::path();
  // No entry is current while the catalogue is read; only a damaged catalogue is then explained,
  // and only by a fault of the temporary folder.
  if (current_ == nullptr) {
    if (notice.kind != NoticeKind::CatalogueDamaged) return std::nullopt;
    auto cause = FailureCause::ofFolder(temporary);
    if (!cause) return std::nullopt;
    return fillIn(tx("%1 : le catalogue ne peut être extrait : %2 (%3)"), caption, *cause,
                  temporary);
  }
  const bool failedEntry = notice.kind == NoticeKind::EntryDamaged ||
                           notice.kind == NoticeKind::EntryWriteFailed ||
                           notice.kind == NoticeKind::DestinationNotCreatable;
  if (!failedEntry || entryFolder_.empty()) return std::nullopt;
  // Tested before the folder checks, which look at room and not at links, and so could not name
  // this cause.
  if (notice.kind == NoticeKind::DestinationNotCreatable && notice.cause == ELOOP) {
    causeShown_ = true;
    return fillIn(tx("%1 : %2 n'est pas restauré : %3 est un lien symbolique, qui n'est jamais "
                     "suivi"),
                  caption, current_->name, linkOnTheWay());
  }
  constexpr std::uint64_t kSlack = 4096;
  const auto size =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(current_->status.st_size));
  std::string where = entryFolder_;
  // The destination is asked first, with kSlack on top: a file of 10000 bytes asks for 14096. If
  // it shows no cause and the entry's method is not 0, the temporary folder is asked, for the
  // stored length.
  auto cause = FailureCause::ofFolder(entryFolder_, size + kSlack);
  if (!cause && current_->locator.method != 0) {
    where = temporary;
    cause = FailureCause::ofFolder(temporary, current_->locator.storedLength + kSlack);
  }
  if (!cause) return std::nullopt;
  // restoreChosen() reads this through causeShown() and then drops its general line, so the
  // failure is not told twice.
  causeShown_ = true;
  return fillIn(tx("%1 : %2 n'est pas restauré : %3 (%4)"), caption, current_->name, *cause, where);
}

// Walks down from entryFolder_ one part at a time and answers the first symbolic link met. It
// reads current_, so an entry must be set.
std::string SetOpening::linkOnTheWay() const {
  std::vector<std::string> parts;
  const std::string& name = current_->name;
  // DIR\FILE.TXT gives DIR, then FILE.TXT with from at 13, past the size of 12, which ends the
  // loop. An empty name still gives one empty part, so parts.back() below is valid.
  for (std::size_t from = 0; from <= name.size();) {
    const std::size_t cut = std::min(name.find('\\', from), name.size());
    parts.push_back(name.substr(from, cut - from));
    from = cut + 1;
  }
  // Without the tree the entry lies flat in the folder, so its own folders are not on the way.
  if (!entryTree_) parts = {parts.back()};
  fs::path path = entryFolder_;
  std::error_code ec;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    path /= part;
    if (fs::is_symlink(fs::symlink_status(path, ec))) return path.string();
  }
  return entryFolder_;  // gone since: the destination is named instead
}

// Answers a tail for an error message, or nothing when the given file exists and no higher volume
// lies beside it.
std::string SetOpening::lastVolumeHint() const {
  // The volume of the highest number beside the one given, of the same name.
  std::error_code ec;
  const bool given = fs::exists(lastVolume_, ec);
  std::string best;
  // Starting from the given number lets only later volumes win: with NAME.002 given, NAME.001 is
  // passed over and NAME.003 is named. A missing file starts from 0, so any volume from 1 up can
  // be named.
  int bestNumber = given ? number_ : 0;
  for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path name = it->path().filename();
    const std::string ext = name.extension().string();
    if (name.stem().string() != stem_ || ext.size() != 4 ||
        ext.find_first_not_of("0123456789", 1) != std::string::npos) {
      continue;
    }
    const int n = std::stoi(ext.substr(1));
    if (n > bestNumber && it->is_regular_file(ec)) {
      best = it->path().string();
      bestNumber = n;
    }
  }
  if (!best.empty()) return fillIn(tx(" : donnez le dernier, %1"), best);
  if (!given) {
    return tx(" : donnez le dernier volume du backup (NOM.NNN du plus grand numéro)");
  }
  return "";
}

namespace {

// Whether a file that is no volume may be a floppy image: of a floppy's size, or starting with
// a boot sector's signature. Anything else is not one, whatever the image tools would say.
bool mayBeImage(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  // A matching size is enough, whatever the first sector holds; other files must have a full
  // 512-byte sector with the signature at its end.
  for (const std::uintmax_t floppy : {368640u, 737280u, 1228800u, 1474560u, 2949120u}) {
    if (size == floppy) return true;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char sector[512] = {};
  const bool whole = std::fread(sector, 1, sizeof sector, file) == sizeof sector;
  std::fclose(file);
  return whole && sector[510] == 0x55 && sector[511] == 0xAA;
}

}  // namespace

// The last volume on an image is the volume file of the highest number in its root folder.
int SetOpening::openImage() {
  // What the image tools say of a file that cannot be an image would only confuse.
  const bool image = mayBeImage(lastVolume_);
  if (image) images_ = std::make_shared<ImageDrive>(folder_, 1440);
  // The order guards the pointer: images_ is not made here when image is false, and the test below
  // stops at !image in the same way.
  if (!image || !images_->ok() || !images_->insert(lastVolume_)) {
    const std::string why =
        !image || images_->faults().empty() ? "" : " (" + images_->faults().back() + ")";
    std::fputs(fillIn(tx("Erreur : %1 n'est ni le dernier volume d'un backup ni une image de "
                         "disquette lisible%2.\n"),
                      lastVolume_, why)
                   .c_str(),
               stderr);
    return kRefusedStatus;
  }
  const std::string root = images_->locate({DiskWanted::kAsItIs, false, {}, false});
  const std::string best = lastVolumeIn(root);
  if (best.empty()) {
    std::fputs(fillIn(tx("Erreur : l'image %1 ne contient aucun volume de backup.\n"), lastVolume_)
                   .c_str(),
               stderr);
    return kRefusedStatus;
  }
  // From here lastVolume_ is the volume on the image, so the checks in open() test that and not
  // the image file. folder_ still names the image's own folder.
  takeLastVolume(root, best);
  return 0;
}

// The name must end in a number, as std::stoi throws otherwise: NAME.012 gives stem_ NAME and
// number_ 12.
void SetOpening::takeLastVolume(const std::string& root, const std::string& name) {
  stem_ = fs::path(name).stem().string();
  number_ = std::stoi(fs::path(name).extension().string().substr(1));
  lastVolume_ = root + "/" + name;
}

// The disk in a removable drive is the last disk; the others are asked for at the terminal.
int SetOpening::openDrive() {
  // A table of this one drive serves to find the last volume; open() replaces it by the full one
  // once the volume is known.
  DriveTable::setCurrent(DriveTable({*drive_}));
  DriveTable::resolve(kSetDrive, {DiskWanted::kLastDisk, false, {}, true});
  const std::string root = DriveTable::current().find(kSetDrive)->root;
  const std::string best = root.empty() ? std::string() : lastVolumeIn(root);
  if (best.empty()) {
    const std::string why =
        root.empty() ? noMediumText(kSetDrive, driveText_, false)
                     : fillIn(tx("le disk de %1 ne contient aucun volume de backup"), driveText_);
    std::fputs(fillIn(tx("Erreur : %1.\n"), why).c_str(), stderr);
    return kRefusedStatus;
  }
  takeLastVolume(root, best);
  return 0;
}

// Answers 0, kRefusedStatus when there is no set to work with, or kFailedStatus after a stop or
// for a catalogue read in part.
int SetOpening::open(std::optional<std::string> code) {
  std::error_code ec;
  if (!driveText_.empty() && !drive_) {
    std::fputs(fillIn(tx("Erreur : %1.\n"), driveError_).c_str(), stderr);
    return kRefusedStatus;
  }
  // A file with a volume number is not tried as an image; one without is, and must yield a volume
  // to go on.
  if (drive_) {
    if (const int status = openDrive(); status != 0) return status;
  } else if (number_ < 1 && fs::is_regular_file(lastVolume_, ec)) {
    if (const int status = openImage(); status != 0) return status;
  }
  // A dangling link passes this test and fails the next, so it is told as no last volume and not
  // as missing.
  if (!fs::exists(fs::symlink_status(lastVolume_, ec))) {
    std::fputs(
        fillIn(tx("Erreur : %1 est introuvable%2.\n"), lastVolume_, lastVolumeHint()).c_str(),
        stderr);
    return kRefusedStatus;
  }
  if (number_ < 1 || !fs::is_regular_file(lastVolume_, ec)) {
    std::fputs(fillIn(tx("Erreur : %1 n'est pas le dernier volume d'un backup%2.\n"), lastVolume_,
                      lastVolumeHint())
                   .c_str(),
               stderr);
    return kRefusedStatus;
  }
  // The table must be current before OpenedSet is made below, since that is given just the drive
  // letter to find the volumes by.
  std::vector<Drive> drives{drive_    ? *drive_
                            : images_ ? Drive(kSetDrive, images_)
                                      : Drive(kSetDrive, folder_)};
  if (destination_) drives.emplace_back('c', *destination_);
  DriveTable::setCurrent(DriveTable(std::move(drives)));

  ui_ = std::make_unique<CliUi>(std::move(code));
  // The callbacks keep this, so the object must stay where it is for as long as ui_ may call them.
  // They are set before the set is opened, so that they serve its opening too.
  ui_->setDiskReady([this](int volume) { return volumePresent(volume); });
  ui_->setDiskWhy([this](int volume) { return whyMissing(volume); });
  ui_->setMessageFilter([this](const Notice& notice, std::string_view, std::string_view caption) {
    return causeOf(notice, caption);
  });
  // Only the file name follows the letter, as the drive's root already stands for the folder,
  // image or disk that holds it.
  ui_->setFileChoice(std::string(1, kSetDrive) + ":\\" + fs::path(lastVolume_).filename().string());
  set_ = std::make_unique<OpenedSet>(*ui_, kSetDrive);
  // Asked before isOpen(), so a stop during the opening is not told as an unreadable backup.
  if (StopSignals::requested()) {
    std::fputs(tx("Erreur : interrompu avant la lecture du catalogue.\n").c_str(), stderr);
    return kFailedStatus;
  }
  // The given volume exists by now, so a hint here means a higher one lies beside it. For an image
  // the hint would come from the image's folder, not its contents, and is left out.
  if (!set_->isOpen()) {
    if (set_->result() == OpenResult::CodeRefused) {
      std::fputs(tx("Erreur : code refusé.\n").c_str(), stderr);
    } else if (const std::string hint = lastVolumeHint(); !hint.empty() && !images_) {
      // An earlier volume of the set holds no end record: the last one does.
      std::fputs(
          fillIn(tx("Erreur : %1 n'est pas le dernier volume du backup%2.\n"), lastVolume_, hint)
              .c_str(),
          stderr);
    } else {
      std::fputs(tx("Erreur : aucun backup lisible.\n").c_str(), stderr);
    }
    return kRefusedStatus;
  }
  // The set stays open with the entries read so far: RestoreCommand goes on with them and keeps
  // this status, where a refusal ends it.
  if (!set_->catalogueComplete()) {
    std::fputs(
        fillIn(tx("Erreur : catalogue illisible après %1 entrées.\n"), set_->entries().size())
            .c_str(),
        stderr);
    return kFailedStatus;
  }
  return 0;
}

// True when nothing was lost; tellWhatIsMissing() turns a false into a failed restore even if
// every entry came back.
bool SetOpening::tellLostAttributes() {
  if (!set_->attributesLost()) return true;
  std::fputs(tx("Erreur : les attributs du backup sont illisibles : les liens, les tubes, les "
                "répertoires vides et les liens physiques manquent, les droits, les dates et les "
                "noms exacts ne sont pas rendus.\n")
                 .c_str(),
             stderr);
  return false;
}

// Bytes after the last entry mean the catalogue holds more than was read, so false is answered
// though the entries read are good to use.
bool SetOpening::tellLeftover() {
  const std::uint64_t left = set_->leftoverBytes();
  if (left == 0) return true;
  std::fputs(fillIn(txn(static_cast<std::int64_t>(left),
                        "Erreur : %1 octet du catalogue après sa dernière entrée.\n",
                        "Erreur : %1 octets du catalogue après sa dernière entrée.\n"),
                    left)
                 .c_str(),
             stderr);
  return false;
}

}  // namespace pavek::cli
