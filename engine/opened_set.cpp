#include "engine/opened_set.h"

#include <algorithm>
#include <limits>

namespace pavek {

OpenedSet::OpenedSet(UiServices& ui, char driveLetter)
    : reader_(std::make_unique<Desarchive>(ui, driveLetter)) {
  if (!isOpen()) return;
  counted_ = reader_->CountedEntries();
  const std::uint32_t count = reader_->EntryCount();
  entries_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CatalogueEntry entry;
    if (!reader_->ReadNextEntry(entry)) break;
    totalStored_ += entry.locator.storedLength;
    entries_.push_back(std::move(entry));
  }
  complete_ = entries_.size() == counted_;
  leftover_ = reader_->CatalogueLeftover();
  reader_->SetTotal(static_cast<std::uint32_t>(
      std::min<std::uint64_t>(totalStored_, std::numeric_limits<std::uint32_t>::max())));
}

ExtractResult OpenedSet::extract(const CatalogueEntry& entry, std::string_view destinationDirectory,
                                 bool tree) {
  return reader_->ExtractEntry(entry.locator, entry.name, destinationDirectory, tree ? 1 : 0,
                               &entry.status, &entry.extra);
}

}  // namespace pavek
