#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pavek::cli {

// The real cause of a failure, in words, for the command line: the engine's messages are the
// window's fixed texts and cannot say it.
class FailureCause {
 public:
  // An errno value.
  static std::string ofError(int error);
  // Why a file cannot be stored in a set under an entry name of entryNameBytes bytes, where
  // names of at most maxNameBytes are stored: the name is too long, the file too large, or it
  // cannot be read. nullopt when none of these holds.
  static std::optional<std::string> ofItem(const std::string& hostPath, std::size_t entryNameBytes,
                                           std::size_t maxNameBytes);
  // Why a folder cannot take `needed` more bytes: it cannot be written to, or it lacks the room.
  static std::optional<std::string> ofFolder(const std::string& hostFolder,
                                             std::uint64_t needed = 4096);
};

}  // namespace pavek::cli
