#pragma once

#include <dirent.h>

#include <memory>

namespace pavek {

// Closes a directory stream, and with it the descriptor it was opened on.
struct DirectoryCloser {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

// A directory stream closed when the handle goes.
using UniqueDir = std::unique_ptr<DIR, DirectoryCloser>;

}  // namespace pavek
