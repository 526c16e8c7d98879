/*
 * Presents a folder of floppy images as a removable drive, by copying the files of one image into
 * a private staging folder and working there. locate chooses an image for writing or reading,
 * putInDrive copies its files out and notes their state, and takeOut compares the folder with
 * those notes and carries the changes back. Changes therefore reach the image only when it is
 * taken out, which happens before another goes in and on destruction. image_ is empty when nothing
 * is in the drive, and writing_ decides whether changes are carried back at all.
 */
#include "platform/image_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include "platform/ui_text.h"

namespace pavek {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDiskPrefix = "disk-";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isImageName(const std::string& name) {
  const std::string l = lower(name);
  const auto endsWith = [&](std::string_view tail) {
    // The name must be longer than the extension, so a file called just ".img" is not an image.
    return l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  };
  return endsWith(".img") || endsWith(".ima");
}

// "disk-007.img" -> 7; 0 for any other name.
unsigned diskNumber(const std::string& name) {
  const std::string l = lower(name);
  if (l.rfind(kDiskPrefix, 0) != 0 || !isImageName(l)) return 0;
  // The 4 is the length of ".img" or ".ima": for "disk-007.img", 12 - 5 - 4 leaves the three
  // digits "007".
  const std::string digits = l.substr(kDiskPrefix.size(), l.size() - kDiskPrefix.size() - 4);
  // Nine digits at most keep the value below 2^32, so the sum cannot overflow.
  if (digits.empty() || digits.size() > 9) return 0;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// A name that can be a volume of a set: an extension of three digits of a value other than 0.
bool isVolumeName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // The dot and three characters make 4: "SET.001" has its dot at 3 and 7 - 3 = 4.
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  const std::string digits = name.substr(dot + 1);
  return digits.find_first_not_of("0123456789") == std::string::npos && digits != "000";
}

bool holdsVolume(const std::vector<FatImage::Entry>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const FatImage::Entry& e) { return !e.directory && isVolumeName(e.name); });
}

// FAT names ignore case, so both sides are lowered before comparing.
bool holdsFile(const std::vector<FatImage::Entry>& entries, const std::string& name) {
  const std::string wanted = lower(name);
  return std::any_of(entries.begin(), entries.end(), [&](const FatImage::Entry& e) {
    return !e.directory && lower(e.name) == wanted;
  });
}

// lstat keeps links out: a link to an image is not taken for one.
bool isRegular(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string baseName(const std::string& path) {
  return fs::path(path).filename().string();
}

// Rounds up to whole clusters by the same sum as usedBytes, so that both count a file alike: 1000
// bytes in clusters of 512 take 1024.
std::uint64_t clusters(std::uint64_t bytes, std::uint32_t cluster) {
  return (bytes + cluster - 1) / cluster * cluster;
}

}  // namespace

ImageDrive::ImageDrive(std::string folder, unsigned kilobytes)
    : folder_(std::move(folder)), kilobytes_(kilobytes) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  std::error_code ec;
  std::string name = (fs::temp_directory_path(ec) / "pavek-image-XXXXXX").string();
  // staging_ stays empty when the folder cannot be made, and locate then answers an empty path.
  if (!ec && ::mkdtemp(name.data()) != nullptr) staging_ = name;
}

ImageDrive::~ImageDrive() {
  // Must come before the folder is deleted, as changes not yet carried into the image exist only
  // there.
  takeOut();
  std::error_code ec;
  if (!staging_.empty()) fs::remove_all(staging_, ec);
}

std::vector<std::string> ImageDrive::images() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string path = it->path().string();
    if (isImageName(it->path().filename().string()) && isRegular(path)) out.push_back(path);
  }
  // nextForWriting searches this order by halves and pickForReading walks it backwards, so both
  // depend on the sort.
  std::sort(out.begin(), out.end());
  return out;
}

// The size is free space plus what the mirrored files occupy, because a caller that subtracts the
// folder's contents, as diskFree does, counts those files as used. With 100000 bytes free and one
// mirrored file of 1000 bytes in clusters of 512, it answers 101024, and subtracting 1024 gives
// the true 100000. An image in for reading has no answer.
std::optional<MediaCapacity> ImageDrive::capacity() const {
  if (image_.empty() || !writing_) return std::nullopt;
  return MediaCapacity{space_.freeBytes + mirroredBytes_, space_.clusterBytes};
}

void ImageDrive::emptyStaging() {
  std::error_code ec;
  for (auto it = fs::directory_iterator(staging_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code removed;
    fs::remove_all(it->path(), removed);  // never follows a link inside it
  }
  // The notes describe the files just removed, so they go together; stale ones would make the next
  // takeOut delete names from the wrong image.
  mirrored_.clear();
  mirroredBytes_ = 0;
}

bool ImageDrive::putInDrive(const std::string& image, bool writing) {
  // Carries back the previous image's changes and empties the folder, so files of two images never
  // mix. If the new image then proves unreadable, the drive is left empty.
  takeOut();
  const FatImage fat(image);
  std::string error;
  auto entries = fat.list(&error);
  auto space = entries ? fat.space(&error) : std::nullopt;
  if (!entries || !space) {
    faults_.push_back(fillIn(tx("%1 : image illisible (%2)"), baseName(image), error));
    return false;
  }
  space_ = *space;
  // The root files are copied out, so that the run sees the disk as it is (a quick clear
  // removes them, and they are removed from the image too). A file that cannot be read out (a
  // damaged image) is left out and left alone.
  for (const auto& e : *entries) {
    if (e.directory) continue;
    const std::string host = staging_ + "/" + e.name;
    if (!fat.copyOut(e.name, host)) {
      std::error_code ec;
      fs::remove(host, ec);
      continue;
    }
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) continue;
    // Size, time in nanoseconds and inode let takeOut recognise an untouched file; the inode
    // catches one replaced by another of equal size and time.
    mirrored_[e.name] = {static_cast<std::uint64_t>(st.st_size),
                         st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ino};
    mirroredBytes_ += clusters(static_cast<std::uint64_t>(st.st_size), space_.clusterBytes);
  }
  image_ = image;
  writing_ = writing;
  return true;
}

bool ImageDrive::insert(const std::string& image) {
  if (!isRegular(image)) return false;
  // Forgetting the last request makes the next one count as a first, so pickForReading may answer
  // the image put in here.
  lastVolume_ = DiskWanted::kAsItIs;
  lastFile_.clear();
  return putInDrive(image, false);
}

// Answers false when a changed file could not be written into the image. A failed removal is only
// added to faults_.
bool ImageDrive::takeOut() {
  if (image_.empty() || staging_.empty()) return true;
  bool whole = true;
  if (writing_) {
    const FatImage fat(image_);
    std::string error;
    // What the run removed (a quick clear) goes from the image as well.
    for (const auto& [name, before] : mirrored_) {
      if (isRegular(staging_ + "/" + name)) continue;
      if (!fat.remove(name, &error)) {
        faults_.push_back(
            fillIn(tx("%1 : %2 n'a pu être effacé (%3)"), baseName(image_), name, error));
      }
    }
    std::error_code ec;
    for (auto it = fs::directory_iterator(staging_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string host = it->path().string();
      struct stat st {};
      if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (auto was = mirrored_.find(name); was != mirrored_.end()) {
        const std::int64_t modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        if (was->second.size == static_cast<std::uint64_t>(st.st_size) &&
            was->second.modified == modified && was->second.inode == st.st_ino) {
          continue;  // untouched: the image keeps its own copy, attributes and all
        }
      }
      if (fat.copyIn(host, name, &error)) continue;
      // Kept beside the image, so the volume is not lost with the image that refused it.
      whole = false;
      const std::string keep = folder_ + "/" + fs::path(image_).stem().string();
      std::error_code moved;
      fs::create_directories(keep, moved);
      // The staging folder can lie on another file system, where rename fails; the file is then
      // copied, before emptyStaging removes the original.
      fs::rename(host, keep + "/" + name, moved);
      if (moved) fs::copy_file(host, keep + "/" + name, moved);
      faults_.push_back(fillIn(tx("%1 : %2 n'a pu y être écrit (%3) ; il est gardé dans %4"),
                               baseName(image_), name, error, keep));
    }
  }
  emptyStaging();
  image_.clear();
  writing_ = false;
  return whole;
}

std::string ImageDrive::nextForWriting() {
  const auto all = images();
  auto it = all.begin();
  // Starts at the first name after the last image written, even if that one has since been
  // deleted: after "disk-002.img" comes "disk-003.img". The image still in the drive is thereby
  // passed over, although its new files may not be in it yet.
  if (!lastWritten_.empty()) it = std::upper_bound(all.begin(), all.end(), lastWritten_);
  for (; it != all.end(); ++it) {
    // An image that holds a volume of a set is never written over, so no older set breaks.
    const auto entries = FatImage(*it).list();
    // An image that cannot be listed is passed over too, as its contents are unknown.
    if (entries && !holdsVolume(*entries)) return *it;
  }
  unsigned highest = 0;
  for (const auto& path : all) highest = std::max(highest, diskNumber(baseName(path)));
  // With no image left to reuse, a new one is numbered above the highest found: after disk-007
  // comes "disk-008.img". Other names count as 0, so a folder without numbered images starts at
  // 001.
  for (unsigned n = highest + 1; n < highest + 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "disk-%03u.img", n);
    const std::string path = folder_ + "/" + name;
    if (isRegular(path)) continue;
    std::string error;
    if (FatImage::format(path, kilobytes_, &error)) return path;
    faults_.push_back(fillIn(tx("%1 : l'image n'a pu être créée (%2)"), std::string(name), error));
    return {};
  }
  return {};
}

std::string ImageDrive::pickForReading(const DiskWanted& wanted) {
  const bool repeated = wanted.volume == lastVolume_ && wanted.volumeFile == lastFile_;
  lastVolume_ = wanted.volume;
  lastFile_ = wanted.volumeFile;
  auto fits = [&](const std::string& image) {
    const auto entries = FatImage(image).list();
    if (!entries) return false;
    return wanted.volumeFile.empty() ? holdsVolume(*entries)
                                     : holdsFile(*entries, wanted.volumeFile);
  };
  // With the drive empty, the image written last stands in, as it is the likeliest to hold the
  // volume.
  const std::string current = image_.empty() ? lastWritten_ : image_;
  if (!repeated && !current.empty() && isRegular(current) && fits(current)) return current;
  // Newest first; asked again for the same volume (the one offered was another set's), the
  // next image that holds such a file.
  std::vector<std::string> candidates;
  const auto all = images();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (fits(*it)) candidates.push_back(*it);
  }
  if (candidates.empty()) return {};
  auto here = std::find(candidates.begin(), candidates.end(), current);
  // With candidates 003, 002 and 001, the first request gets 003, a repeat with 003 in the drive
  // gets 002, and a repeat with 001 goes round to 003 again.
  if (here == candidates.end() || !repeated) return candidates.front();
  ++here;
  return here == candidates.end() ? candidates.front() : *here;
}

// Answers the folder to work in, or an empty path when there is no staging folder or no image to
// write on; noDisk_ then explains the latter. A volume that is on no image still gets the folder,
// only empty.
std::string ImageDrive::locate(const DiskWanted& wanted) {
  if (staging_.empty()) return {};
  if (wanted.fresh) {
    noDisk_.clear();
    const std::string image = nextForWriting();
    // Writing breaks off any series of read requests, so the next one is not taken for a repeat.
    lastVolume_ = DiskWanted::kAsItIs;
    lastFile_.clear();
    if (image.empty() || !putInDrive(image, true)) {
      takeOut();
      noDisk_ = fillIn(tx("%1 : installez mtools (paquet mtools) ou libérez de la place dans %2, "
                          "puis réessayez."),
                       faults_.empty() ? tx("aucune image") : faults_.back(), folder_);
      if (!image.empty()) lastWritten_ = image;  // the next one is tried at the next request
      return {};
    }
    lastWritten_ = image;
    return staging_;
  }
  if (wanted.volume == DiskWanted::kAsItIs) return staging_;  // whatever is in the drive
  const std::string image = pickForReading(wanted);
  if (image.empty()) {
    takeOut();
    return staging_;  // an empty drive: the volume is not on any image
  }
  // An image already in for reading stays, which saves copying it out again. One in for writing is
  // put in anew, so that its changes reach the image before it is read.
  if (image != image_ || writing_) putInDrive(image, false);
  return staging_;
}

}  // namespace pavek
