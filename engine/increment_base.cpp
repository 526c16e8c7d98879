/*
 * Folds the sets of a chain into one tree and remembers the latest as the reference. Call follow
 * from the oldest set to the newest, since each call overwrites the identifier, name and record of
 * the one before.
 */
#include "engine/increment_base.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace pavek {

std::optional<IncrementRecord> IncrementBase::recordAt(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IncrementRecord::parse(text);
}

std::optional<IncrementRecord> IncrementBase::recordOf(OpenedSet& set) {
  std::optional<IncrementRecord> record;
  for (const CatalogueEntry& e : set.entries()) {
    if (e.name != IncrementRecord::kName) continue;
    const auto bytes = set.reader().ReadEntryBytes(e);
    // An entry that cannot be read is passed over, so the record from an earlier one stands.
    if (!bytes) continue;
    // A later entry of the name replaces an earlier one, as a restore without the tree does.
    record = IncrementRecord::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  return record;
}

void IncrementBase::follow(OpenedSet& set, std::optional<IncrementRecord> record) {
  lastRecord = std::move(record);
  IncrementPlan::apply(tree, set, lastRecord);
  identifier = set.reader().setIdentifier();
  name = set.reader().archiveName();
  ++sets;
}

}  // namespace pavek
