#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/increment_record.h"
#include "engine/opened_set.h"

namespace pavek {

// The state of a tree as a chain of sets left it (a full set, then incremental ones in order),
// and the test of whether a file on disk is still as that state says. With an attribute record
// a file is unchanged when its size, modification time (to the nanosecond), mode, change time
// (when the record kept it) and, for a link, its target are (a FIFO or a device: its kind,
// device, mode and times; a further name of a file: as the file); without one, when its size
// and modification time in seconds are. Where times are not to be trusted, the CRC-32 of the bytes
// decides as well.
class IncrementPlan {
 public:
  struct State {
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::optional<std::uint32_t> mtimeNanoseconds;  // with an attribute record
    std::optional<std::uint16_t> mode;              // the 12 bits, with an attribute record
    std::optional<std::string> linkTarget;          // a link, with an attribute record
    // The change time (ctime), in rows that keep it: a chmod back to the same mode, a new
    // hard link or a rewrite that kept size and mtime still change it.
    std::optional<std::int64_t> ctimeSeconds;
    std::optional<std::uint32_t> ctimeNanoseconds;
    std::optional<std::uint32_t> crc;
    // A file stored without its holes: where its data lay. Its CRC is that of the data alone.
    std::vector<AttributeRow::Run> runs;
    // With an attribute record: what the row stands for, and a device's numbers.
    std::optional<AttributeRow::Kind> kind;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> device;
  };
  // Entry names ("dir\file") and their states. A folder is there under its name and a
  // backslash ("dir\sub\"), no entry name ending so: one the attribute record has a row for,
  // and every folder that holds an entry.
  using Tree = std::map<std::string, State>;

  static bool isFolder(std::string_view name) { return !name.empty() && name.back() == '\\'; }

  // Folds one more set of the chain into tree: its deletions go (a folder with what it held),
  // its entries and folders come in.
  static void apply(Tree& tree, const OpenedSet& set, const std::optional<IncrementRecord>& record);

  // Whether the file, link or other thing at hostPath is as state says.
  static bool unchanged(const State& state, const std::string& hostPath, bool checksum);
};

}  // namespace pavek
