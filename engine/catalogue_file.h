#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/set_format.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"

namespace pavek {

// The extracted catalogue of an open set in its work file, read entry by entry from its front
// through a window of bytes that is refilled as the entries are taken.
class CatalogueFile {
 public:
  // Opens the work file at hostPath; false when it cannot be opened.
  bool open(const std::string& hostPath);
  void close();
  bool isOpen() const { return file_.isOpen(); }
  explicit operator bool() const { return isOpen(); }

  // The work file's own status (what entries of origin 'A' stand for) and its length.
  const FileStatus& status() const { return status_; }
  std::uint64_t length() const { return length_; }

  // The next entry record; false at the end or when the record cannot be read.
  bool next(char origin, CatalogueEntry& entry);
  // Bytes of the file not taken by the entries read so far.
  std::uint64_t leftover() const { return length_ > taken_ ? length_ - taken_ : 0; }

 private:
  // Makes sure the window holds a whole record, when the file has one more.
  void refill();

  FileHandle file_;
  FileStatus status_;
  std::uint64_t length_ = 0;
  std::uint64_t taken_ = 0;
  std::vector<std::uint8_t> window_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace pavek
