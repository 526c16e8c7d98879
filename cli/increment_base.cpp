/*
 * Replays a chain of backup sets to rebuild the tree a new incremental backup is compared with.
 * read opens each set in turn, restores its increment record into a scratch folder, parses it with
 * recordAt and applies both to the tree. The identifier and name are overwritten on each round, so
 * those of the last set remain. One set that does not open ends the whole read.
 */
#include "cli/increment_base.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/exit_status.h"
#include "cli/private_temporary_directory.h"

namespace pavek::cli {

namespace fs = std::filesystem;

std::optional<std::uint16_t> IncrementBase::identifierOf(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  unsigned char b[2];
  if (!in.read(reinterpret_cast<char*>(b), 2)) return std::nullopt;
  // Low byte first: the bytes 0x34 0x12 give 0x1234, whatever the byte order of the host.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::optional<IncrementRecord> IncrementBase::recordAt(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IncrementRecord::parse(text);
}

std::optional<IncrementBase> IncrementBase::read(const std::vector<std::string>& lastVolumes,
                                                 const std::optional<std::string>& code) {
  IncrementBase base;
  for (const auto& lastVolume : lastVolumes) {
    std::error_code ec;
    // The distance between the two addresses is the index in the vector, so each set gets its own
    // folder: since-0, since-1 and so on.
    const std::string scratch = PrivateTemporaryDirectory::path() + "/since-" +
                                std::to_string(&lastVolume - &lastVolumes[0]);
    fs::create_directories(scratch, ec);
    SetOpening set(lastVolume, scratch);
    if (set.open(code) != 0) {
      std::fprintf(stderr, "pavek-cli backup : --since %s : aucun backup lisible\n",
                   lastVolume.c_str());
      return std::nullopt;
    }
    // Stays empty when the set has no record or it cannot be restored or parsed; the set is
    // applied all the same.
    std::optional<IncrementRecord> record;
    for (const auto& e : set.entries()) {
      if (e.name != IncrementRecord::kName) continue;
      if (set.set().extract(e, set.destinationDirectory(), true) == ExtractResult::Done) {
        record = recordAt(scratch + "/" + std::string(IncrementRecord::kName));
      }
    }
    // The order of the chain matters, as each set is applied to the tree left by those before it.
    IncrementPlan::apply(base.tree, set.set(), record);
    // An unreadable volume gives 0, the same value as a base with no sets.
    base.identifier = identifierOf(set.lastVolumePath()).value_or(0);
    base.name = set.setName();
    fs::remove_all(scratch, ec);
  }
  return base;
}

}  // namespace pavek::cli
