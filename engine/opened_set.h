#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/desarchive.h"
#include "engine/set_format.h"
#include "platform/ui_services.h"

namespace pavek {

// A backup set opened from its last disk, with its whole catalogue read: what restore mode
// shows in its list and extracts from.
class OpenedSet {
 public:
  // Opens the set whose last disk is in the drive (the disk request, the file choice and the
  // code are asked through ui) and reads every entry of its catalogue.
  OpenedSet(UiServices& ui, char driveLetter);

  // Opened, or how opening ended; nothing else is usable unless it is Opened.
  OpenResult result() const { return reader_->openResult(); }
  bool isOpen() const { return result() == OpenResult::Opened; }

  // The entries in catalogue order.
  const std::vector<CatalogueEntry>& entries() const { return entries_; }
  // Whether every entry the end record counts could be read from the catalogue.
  bool catalogueComplete() const { return complete_; }
  // The entry count of the end record.
  std::uint32_t countedEntries() const { return counted_; }
  // Bytes of the catalogue behind its last entry record: damage to the count drops entries
  // that would otherwise go unnoticed.
  std::uint64_t leftoverBytes() const { return leftover_; }
  char origin() const { return reader_->origin(); }
  // The sum of the stored lengths of every entry, the whole of the overall gauge.
  std::uint64_t totalStored() const { return totalStored_; }

  void showProgress() { reader_->ShowProgress(); }
  void hideProgress() { reader_->HideProgress(); }
  ExtractResult extract(const CatalogueEntry& entry, std::string_view destinationDirectory,
                        bool tree);

  Desarchive& reader() { return *reader_; }

 private:
  std::unique_ptr<Desarchive> reader_;
  std::vector<CatalogueEntry> entries_;
  std::uint32_t counted_ = 0;
  bool complete_ = false;
  std::uint64_t leftover_ = 0;
  std::uint64_t totalStored_ = 0;
};

}  // namespace pavek
