#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavek {

// The longest archive name: the dialog keeps it in 9 bytes with the terminating zero.
inline constexpr std::size_t kMaxArchiveNameBytes = 8;

// Why a text cannot be the base name of volume files "NAME.001", "NAME.002", ...
enum class ArchiveNameFault {
  None,
  Empty,      // ".001" would be a hidden file, and no name at all
  TooLong,    // more than kMaxArchiveNameBytes bytes
  Separator,  // "\" or "/": the volume would land in another directory, or nowhere
  Colon,      // ":" names a drive in a DOS path
  Wildcard,   // "*" or "?"
  Reserved,   // '"', "<", ">" or "|", which FAT disks refuse in a name
  Control,    // a byte below 0x20, or DEL
  DotName,    // "." or "..", the directory itself or its parent
};

// The rule every writer of a set keeps to: the window's "Nom archive" and pavek-cli --name.
ArchiveNameFault checkArchiveName(std::string_view name);

// The fault in one French sentence, for a message box or standard error.
std::string archiveNameFaultText(ArchiveNameFault fault);

}  // namespace pavek
