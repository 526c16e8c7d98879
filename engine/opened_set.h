#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/attribute_record.h"
#include "engine/desarchive.h"
#include "engine/name_clashes.h"
#include "engine/set_format.h"
#include "engine/tree_restore.h"
#include "platform/ui_services.h"

namespace pavek {

// A backup set opened from its last disk, with its whole catalogue read: what restore mode
// shows in its list and extracts from.
//
// A set with an attribute record shows, instead of the record, the entries as the record
// tells them: each file under its exact path (components joined by "\", a backslash inside a
// name written "/"), and links, FIFOs, devices and further names of a file as entries without
// data. Its directories are not entries: a restore of every entry makes them all. Extracting
// then follows the record: exact names, modes, times, owners (as root), links made last.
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
  // The entries (indices into entries()) the next extractions, or tests with testing, will be
  // of, in that order: their stored forms are read and expanded ahead of their turns (see
  // Desarchive::planAhead).
  void planAhead(const std::vector<std::size_t>& indices, bool testing);
  // Entries extracted without the tree whose file name an earlier one had: the later replaced
  // it (the format's rule). Counted over every extract since the last clear, for the end of a
  // restore.
  const NameClashes& replaced() const { return replaced_; }
  void clearReplaced() { replaced_.clear(); }
  // Ends a restore into the destination of the extractions before: makes the links and what
  // else has no data last, and gives directories their modes and times. everything: every
  // entry was extracted, so every directory of the set is made too. Answers what could not be
  // made, and why (each was told to the user as well, at once).
  std::vector<TreeRestore::Problem> finishRestore(bool everything);

  // The set's attribute record, when it has one that could be read.
  const AttributeRecord* attributes() const { return record_ ? &*record_ : nullptr; }
  // The set has an attribute record that could not be read (damaged, or its disk refused):
  // what only the record holds (links, FIFOs, empty directories, further names, modes,
  // times, exact names) is not restored.
  bool attributesLost() const { return attributesLost_; }
  // The row of an entry of entries(); nullptr when it has none.
  const AttributeRow* rowOf(const CatalogueEntry& entry) const;
  // Whether an entry has data in the set (a row without data stands for a link, a FIFO...).
  bool hasData(const CatalogueEntry& entry) const;
  // An entry's name as the record tells it ("/" between components, exact bytes).
  static std::string shownPath(std::string_view rowPath);

  Desarchive& reader() { return *reader_; }

 private:
  void readRecord(std::size_t at);
  std::size_t indexOf(const CatalogueEntry& entry) const;
  // Restores an entry of a set with a record.
  ExtractResult extractWithRecord(const CatalogueEntry& entry, const AttributeRow& row,
                                  std::size_t rowIndex, std::string_view destinationDirectory,
                                  bool tree);
  void tell(const std::vector<TreeRestore::Problem>& problems, std::size_t from);
  // Restores a file stored in pieces or without its holes.
  ExtractResult extractInPieces(const CatalogueEntry& entry, const AttributeRow& row,
                                const std::string& place);

  UiServices& ui_;
  std::unique_ptr<Desarchive> reader_;
  std::optional<AttributeRecord> record_;
  // For each entry of entries_: its row in the record, when it has one.
  std::vector<std::optional<std::size_t>> rows_;
  // Later pieces of large files, by catalogue index: not entries of their own.
  std::map<std::size_t, CatalogueEntry> pieces_;
  std::size_t dataEntries_ = 0;  // the first entries have data, the rest are rows only
  std::unique_ptr<TreeRestore> restore_;
  std::string restoreDirectory_;
  bool restoreTree_ = false;
  std::size_t problemsTold_ = 0;
  std::vector<CatalogueEntry> entries_;
  std::uint32_t counted_ = 0;
  bool complete_ = false;
  bool attributesLost_ = false;
  std::uint64_t leftover_ = 0;
  std::uint64_t totalStored_ = 0;
  NameClashes replaced_;
};

}  // namespace pavek
