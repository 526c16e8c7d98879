#pragma once

#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace pavek::cli {

// The target of `compress` and `expand`: the codec writes a file beside it, which is renamed
// over the target only once the codec has finished, so a failed run leaves no partial target
// and never destroys the file that was there. A target that is the source itself (the same
// file, also through a link) is refused before anything is opened for writing.
class CodecTarget {
 public:
  // command names the command in messages ("compress"); source and target are the paths as
  // the codec takes them. ok() tells whether the codec may run, else exitStatus() says why.
  CodecTarget(std::string_view command, const std::string& source, const std::string& target);
  ~CodecTarget();
  CodecTarget(const CodecTarget&) = delete;
  CodecTarget& operator=(const CodecTarget&) = delete;

  bool ok() const { return status_ == 0; }
  int exitStatus() const { return status_; }
  // Where the codec writes, and the file there held open when it is one of our own: written
  // through it, a fresh file is not truncated once more (which would make the file system
  // write it out in full at its close).
  const std::string& path() const { return writing_; }
  FileHandle& file() { return file_; }
  // Puts the finished file in place; false (with a message) when it could not be.
  bool commit();

 private:
  std::string command_;
  std::string target_;   // the final name, links resolved
  std::string writing_;  // the file the codec writes
  bool aside_ = false;   // writing_ is a file of our own beside target_
  FileHandle file_;
  int status_ = 0;
};

}  // namespace pavek::cli
