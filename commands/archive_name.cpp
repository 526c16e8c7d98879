/*
 * Stores the archive's base name, cut by bytes; an empty text replaces "pak" too.
 */
#include "commands/archive_name.h"

namespace pavek {

void ArchiveName::set(std::string_view text) {
  text_ = std::string(text.substr(0, kMaxLength));
}

}  // namespace pavek
