/*
 * Builds the table that ties drive letters to host folders or media sources, from a text such as
 * "c=/home;a=shelf:/disks" or from defaults, and keeps one copy for the whole process. Each item
 * goes through parseDrive, which takes off the size, then the kind, and checks what remains as a
 * folder. Sources are then asked where their media are, and the constructor puts the drives in
 * order. Later operations on a medium copy its shared pointer under g_currentMutex and call the
 * source after letting go, so a slow device does not block the table.
 */
#include "platform/drive_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/fat_image.h"
#include "platform/image_drive.h"
#include "platform/medium_problem.h"
#include "platform/mount_service.h"
#include "platform/removable_drive.h"
#include "platform/shelf_drive.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// A lone "/" stays, because an empty root means that the drive has no medium. "/mnt/usb//" becomes
// "/mnt/usb".
std::string trimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

std::string dataDirectory() {
  // A relative XDG_DATA_HOME is passed over, as an unset one is.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return trimSlashes(xdg) + "/pavek";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.local/share/pavek";
}

// The same pair parseSize gives for "1.44m"; it applies to a shelf or images given without a size.
constexpr std::uint64_t kFloppyBytes = 1457664;
constexpr std::uint32_t kFloppyCluster = 512;

// Where each drive with a media source is now, without mounting anything yet.
void locateAll(std::vector<Drive>& drives) {
  for (auto& d : drives) {
    if (d.media) d.root = trimSlashes(d.media->locate({DiskWanted::kAsItIs, false, {}, false}));
  }
}

DriveTable g_current;
// Tells a table that was never loaded from a loaded one, so handBackAll need not look for drives
// just to hand them back.
bool g_currentSet = false;
// Not recursive: code that needs the table loaded calls current() before it takes this lock, since
// calling it with the lock held would deadlock.
std::mutex g_currentMutex;

}  // namespace

// Establishes what find, resolve and driveEntries rely on: lower-case letters, ascending order and
// one drive per letter.
DriveTable::DriveTable(std::vector<Drive> drives) : drives_(std::move(drives)) {
  for (auto& d : drives_) {
    d.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(d.letter)));
    d.root = trimSlashes(d.root);
  }
  // std::unique drops only neighbours, so equal letters must be brought together first. The stable
  // sort keeps them in the order given, and the first one wins.
  std::stable_sort(drives_.begin(), drives_.end(),
                   [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  drives_.erase(std::unique(drives_.begin(), drives_.end(),
                            [](const Drive& a, const Drive& b) { return a.letter == b.letter; }),
                drives_.end());
}

// Gives bytes and cluster size. Named formats go before the general rule: "720k" is 730112 bytes,
// not 720 * 1024 = 737280, while "64k" is 65536.
std::optional<std::pair<std::uint64_t, std::uint32_t>> DriveTable::parseSize(
    std::string_view text) {
  const std::string t = lowerAscii(text);
  struct Format {
    const char* name;
    std::uint64_t bytes;
    std::uint32_t cluster;
  };
  static constexpr Format kFormats[] = {{"360k", 362496, 1024},
                                        {"720k", 730112, 1024},
                                        {"1.2m", 1213952, 512},
                                        {"1.44m", 1457664, 512},
                                        {"2.88m", 2931712, 1024}};
  for (const auto& f : kFormats) {
    if (t == f.name) return std::make_pair(f.bytes, f.cluster);
  }
  // Other sizes: a whole number of bytes, of KiB (64K) or of MiB (2M).
  std::string_view digits = t;
  std::uint64_t unit = 1;
  if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'm')) {
    unit = digits.back() == 'k' ? 1024 : 1024 * 1024;
    digits.remove_suffix(1);
  }
  // A unit without a number is refused. Twelve digits keep the product within 64 bits:
  // 999999999999 * 1048576 is about 1.05e18, and the limit is about 1.8e19.
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // "0" passes here as zero bytes; readSize is what turns it down.
  return std::make_pair(value * unit, std::uint32_t{512});
}

namespace {

// How the folder of a drive that names no removable medium holds its disks.
enum class DriveKind { Folder, Shelf, Images };

// Takes a trailing @SIZE off path into d; false (error told) when the size is not one.
bool readSize(Drive& d, std::string_view& path, std::string* error) {
  // Only the last '@' counts, and only before a digit: "/srv/a@home" stays a folder name,
  // "/srv/a@720k" becomes "/srv/a" with a size, and "/srv/a@2b" is an error.
  if (auto at = path.rfind('@'); at != std::string_view::npos && at + 1 < path.size() &&
                                 std::isdigit(static_cast<unsigned char>(path[at + 1]))) {
    auto size = DriveTable::parseSize(path.substr(at + 1));
    if (!size || size->first == 0) {
      fail(error, fillIn(tx("taille invalide \"%1\""), path.substr(at + 1)));
      return false;
    }
    d.capacity = size->first;
    d.clusterSize = size->second;
    path = path.substr(0, at);
  }
  return true;
}

// Reads removable:N, device:NODE, shelf: or images: at the head of path into d (a shelf or
// images keep the rest of path as their folder); nullopt (error told) when it is bad.
std::optional<DriveKind> readKind(Drive& d, std::string_view& path, std::string_view item,
                                  std::string* error) {
  const auto startsWith = [&](std::string_view prefix) {
    return path.substr(0, prefix.size()) == prefix;
  };
  if (startsWith("removable:")) {
    // Two digits at most, all checked, so std::stoi below cannot throw. Numbering starts at 1,
    // hence "0" and "00" are refused, while "01" means 1.
    const std::string_view number = path.substr(10);
    if (number.empty() || number.size() > 2 ||
        number.find_first_not_of("0123456789") != std::string_view::npos || number == "0" ||
        number == "00") {
      fail(error, fillIn(tx("lecteur amovible invalide \"%1\" (attendu removable:N)"), item));
      return std::nullopt;
    }
    d.media = RemovableDrive::nth(std::stoi(std::string(number)),
                                  {"/sys", "/proc/self/mountinfo", "/dev", MountService::system()});
  } else if (startsWith("device:")) {
    const std::string_view node = path.substr(7);
    if (node.empty() || node.front() != '/') {
      fail(error, fillIn(tx("périphérique invalide \"%1\" (attendu device:/dev/...)"), item));
      return std::nullopt;
    }
    d.media = RemovableDrive::device(
        std::string(node), {"/sys", "/proc/self/mountinfo", "/dev", MountService::system()});
  } else if (startsWith("shelf:") || startsWith("images:")) {
    const bool images = startsWith("images:");
    // Cuts off "images:" (7 characters) or "shelf:" (6); parseDrive checks the rest as a folder.
    path = path.substr(images ? 7 : 6);
    if (!d.capacity) {
      d.capacity = kFloppyBytes;
      d.clusterSize = kFloppyCluster;
    }
    if (!images) return DriveKind::Shelf;
    // Images need a capacity with a matching format; the same figure goes to ImageDrive later, so
    // zero is stopped here.
    if (FatImage::kilobytesOf(*d.capacity) == 0) {
      fail(error,
           fillIn(tx("taille d'image invalide dans \"%1\" (360K, 720K, 1.2M, 1.44M ou 2.88M)"),
                  item));
      return std::nullopt;
    }
    return DriveKind::Images;
  }
  return DriveKind::Folder;
}

// One "letter=path" item, beside the drives read before it; nullopt (error told) when bad.
std::optional<Drive> parseDrive(std::string_view item, const std::vector<Drive>& drives,
                                std::string* error) {
  // Three characters are the least an item can have: letter, '=' and one of the path. "c=" is
  // refused.
  if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
    fail(error, fillIn(tx("entrée invalide \"%1\" (attendu lettre=répertoire)"), item));
    return std::nullopt;
  }
  Drive d;
  d.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(item[0])));
  // Refused aloud here, because the constructor would quietly drop the second drive.
  for (const auto& other : drives) {
    if (other.letter == d.letter) {
      fail(error, fillIn(tx("le lecteur %1: est donné deux fois"), std::string(1, d.letter)));
      return std::nullopt;
    }
  }
  std::string_view path = item.substr(2);
  // The size has to go before the kind is read. "a=images:/d@720k" leaves "images:/d" and 730112
  // bytes here, then readKind leaves "/d".
  if (!readSize(d, path, error)) return std::nullopt;
  const auto kind = readKind(d, path, item, error);
  if (!kind) return std::nullopt;
  // Removable and device drives are complete now. Their path still carries the prefix and would
  // fail the absolute path check below.
  if (d.media) return d;
  if (path.empty() || path.front() != '/') {
    fail(error, fillIn(tx("le lecteur %1: doit être un chemin absolu"), std::string(1, d.letter)));
    return std::nullopt;
  }
  d.root = trimSlashes(std::string(path));
  // For a shelf or images, d.root is so far the folder holding the disks; locateAll later replaces
  // it with the place the source answers.
  if (*kind == DriveKind::Shelf) {
    d.media = std::make_shared<ShelfDrive>(d.root, ShelfLayout::FolderPerDisk);
  }
  if (*kind == DriveKind::Images) {
    d.media = std::make_shared<ImageDrive>(d.root, FatImage::kilobytesOf(*d.capacity));
  }
  return d;
}

}  // namespace

std::optional<DriveTable> DriveTable::parse(std::string_view text, std::string* error) {
  std::vector<Drive> drives;
  std::size_t start = 0;
  // After the last item start is text.size() + 1, which ends the loop. In "c=/;" start is 4 after
  // the first item, equal to the size, and the empty item found there breaks out.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) {
      if (end == text.size()) break;
      continue;
    }
    auto drive = parseDrive(item, drives, error);
    // One bad item refuses the whole text, before any source is asked to locate its medium.
    if (!drive) return std::nullopt;
    drives.push_back(std::move(*drive));
  }
  if (drives.empty()) {
    fail(error, tx("aucun lecteur"));
    return std::nullopt;
  }
  locateAll(drives);
  return DriveTable(std::move(drives));
}

DriveTable DriveTable::fromEnvironment(std::string* error) {
  if (const char* text = std::getenv("PAVEK_DRIVES"); text != nullptr && *text != '\0') {
    // A text that does not parse falls through to the default drives, with the reason left in
    // error; a filled error therefore does not mean that the table is empty.
    if (auto table = parse(text, error)) return *table;
  }
  std::vector<Drive> drives;
  const char* home = std::getenv("HOME");
  drives.push_back(Drive{'c', home != nullptr && *home == '/' ? home : "/", std::nullopt, 512});
  // a: and b: are the removable drives; the shelf takes the first of them that is left, so a
  // machine whose one removable drive is an empty card reader still has disks to try.
  const int removable = std::min(RemovableDrive::count(), 2);
  // The mount service is looked up only when there is a removable drive to use it.
  const RemovableDrive::System system{"/sys", "/proc/self/mountinfo", "/dev",
                                      removable > 0 ? MountService::system() : nullptr};
  for (int n = 1; n <= removable; ++n) {
    drives.push_back(Drive{static_cast<char>('a' + n - 1), RemovableDrive::nth(n, system)});
  }
  // With no removable drive the shelf is a:, with one it is b:, and with two there is no shelf.
  if (removable < 2) {
    drives.push_back(
        Drive{static_cast<char>('a' + removable),
              std::make_shared<ShelfDrive>(defaultShelfFolder(), ShelfLayout::FolderPerDisk),
              kFloppyBytes, kFloppyCluster});
  }
  locateAll(drives);
  return DriveTable(std::move(drives));
}

// The pointer leads into drives_, so it must not be kept beyond the table's replacement. Null
// means that no drive has this letter.
const Drive* DriveTable::find(char letter) const {
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (const auto& d : drives_) {
    if (d.letter == l) return &d;
  }
  return nullptr;
}

std::vector<std::string> DriveTable::driveEntries() const {
  std::vector<std::string> entries;
  for (const auto& d : drives_) entries.push_back(std::string("[-") + d.letter + "-]");
  return entries;
}

// Loads at the first call unless setCurrent came before. The lock is held through the loading, so
// threads arriving together wait for one table instead of building several.
const DriveTable& DriveTable::current() {
  std::lock_guard lock(g_currentMutex);
  if (!g_currentSet) {
    g_current = fromEnvironment();
    g_currentSet = true;
  }
  return g_current;
}

// Replaces the contents in place: a reference from current() shows the new drives, but pointers
// that find gave into the old ones are dead.
void DriveTable::setCurrent(DriveTable table) {
  std::lock_guard lock(g_currentMutex);
  g_current = std::move(table);
  g_currentSet = true;
}

void DriveTable::resolve(char letter, const DiskWanted& wanted) {
  current();
  std::shared_ptr<MediaSource> media;
  {
    std::lock_guard lock(g_currentMutex);
    // The copied shared pointer keeps the source alive even if setCurrent drops its table during
    // locate.
    if (const Drive* d = g_current.find(letter)) media = d->media;
  }
  if (!media) return;
  // The source may ask a service and take a while: the table is not held meanwhile.
  std::string root = trimSlashes(media->locate(wanted));
  std::lock_guard lock(g_currentMutex);
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (auto& d : g_current.drives_) {
    // The table may have been replaced while locate ran, so the answer goes only to a drive that
    // still has the same source.
    if (d.letter == l && d.media == media) d.root = std::move(root);
  }
}

void DriveTable::release(char letter) {
  current();
  std::shared_ptr<MediaSource> media;
  {
    std::lock_guard lock(g_currentMutex);
    if (const Drive* d = g_current.find(letter)) media = d->media;
  }
  // A fixed folder or an unknown letter has no source, and nothing happens.
  if (media) media->release();
}

bool DriveTable::handBack(char letter) {
  current();
  std::shared_ptr<MediaSource> media;
  {
    std::lock_guard lock(g_currentMutex);
    if (const Drive* d = g_current.find(letter)) media = d->media;
  }
  return media && media->handBack();
}

bool DriveTable::handBackAll() {
  std::vector<std::shared_ptr<MediaSource>> media;
  {
    std::lock_guard lock(g_currentMutex);
    if (!g_currentSet) return false;  // no drive was ever looked at
    for (const auto& d : g_current.drives_) {
      if (d.media) media.push_back(d.media);
    }
  }
  bool handedBack = false;
  // handBack stands on the left so that it runs for every source; the other way round, || would
  // skip the rest after the first success.
  for (const auto& m : media) handedBack = m->handBack() || handedBack;
  return handedBack;
}

std::string DriveTable::problem(char letter, bool writing) {
  current();
  std::shared_ptr<MediaSource> media;
  std::string root;
  bool simulated = false;
  {
    std::lock_guard lock(g_currentMutex);
    const Drive* d = g_current.find(letter);
    if (d == nullptr) return {};
    media = d->media;
    root = d->root;
    // A capacity is set only for drives with a simulated size. It is copied with the root, because
    // d may not be used once the lock is gone.
    simulated = d->capacity.has_value();
  }
  if (media) return media->problem(writing);
  // A fixed folder: a simulated disk has its own free space; a real one may hide it.
  return mediumProblem(root, writing, simulated).value_or(std::string());
}

std::string DriveTable::defaultShelfFolder() {
  return dataDirectory() + "/shelf";
}

}  // namespace pavek
