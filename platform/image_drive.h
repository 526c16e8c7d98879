#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fat_image.h"
#include "platform/media_source.h"

namespace pavek {

// A drive whose disks are floppy image files in one folder (disk-001.img, ...; any *.img or
// *.ima there counts). The image in the drive is mirrored into a private folder, the drive's
// root; when the disk is taken out, what the run changed there is written back into the image
// through mtools, and nothing else of the image is touched.
//
// A backup asks for nothing: each new volume goes onto the next image after the last one used
// that holds no volume of a set (its other files stay, unless quick clear empties it), and when
// there is none a new image of the drive's format is made. A restore finds among the images
// the one that holds the volume asked for.
class ImageDrive : public MediaSource {
 public:
  // kilobytes: the floppy format of new images (1440 for 1.44 MB).
  ImageDrive(std::string folder, unsigned kilobytes);
  ~ImageDrive() override;  // the image in the drive is written back
  ImageDrive(const ImageDrive&) = delete;
  ImageDrive& operator=(const ImageDrive&) = delete;

  std::string locate(const DiskWanted& wanted) override;
  void release() override { takeOut(); }
  bool handBack() override {
    takeOut();
    return false;  // an image file is never taken out of a drive
  }
  std::optional<MediaCapacity> capacity() const override;
  std::string problem(bool writing) const override { return writing ? noDisk_ : std::string(); }

  // False when the drive's own folder could not be made.
  bool ok() const { return !staging_.empty(); }
  const std::string& folder() const { return folder_; }
  // The image files of the folder, in name order.
  std::vector<std::string> images() const;
  // Puts that image into the drive for reading (a restore given an image file).
  bool insert(const std::string& image);
  std::string inDrive() const { return image_; }
  // Writes back what changed on the disk in the drive and empties the drive; false when a file
  // could not be written into the image (it is then kept in a folder named for the image,
  // beside it, so nothing is lost).
  bool takeOut();
  // What went wrong writing images back, one line each, French.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  struct Mirrored {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    ino_t inode = 0;
  };
  bool putInDrive(const std::string& image, bool writing);
  std::string nextForWriting();
  std::string pickForReading(const DiskWanted& wanted);
  void emptyStaging();

  std::string folder_;
  unsigned kilobytes_;
  std::string staging_;
  std::string image_;     // the image in the drive, empty when none
  bool writing_ = false;  // the image in the drive takes a new volume
  std::string lastWritten_;
  std::map<std::string, Mirrored> mirrored_;  // root files copied out of the image
  std::uint64_t mirroredBytes_ = 0;           // their clusters
  FatImage::Space space_;
  int lastVolume_ = DiskWanted::kAsItIs;
  std::string lastFile_;
  std::vector<std::string> faults_;
  std::string noDisk_;  // why no image could be put in the drive for writing
};

}  // namespace pavek
