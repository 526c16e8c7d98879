#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/archive_name_rule.h"

namespace pavek {

// `ArchiveName`, the base name of the volume files: "pak" at every start, set by "Nom archive"
// and read by the Backup command.
class ArchiveName {
 public:
  static constexpr std::size_t kMaxLength = kMaxArchiveNameBytes;

  const std::string& text() const { return text_; }
  // Keeps at most kMaxLength characters, as the input box accepts them.
  void set(std::string_view text);

 private:
  std::string text_ = "pak";
};

}  // namespace pavek
