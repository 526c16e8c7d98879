#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/attribute_table.h"
#include "engine/set_format.h"

namespace pavek {

// The attribute record of a set: the catalogue entry whose extra string carries ATTRS=1 (the
// last one this program writes), and the table that is its stored form. A plain reader
// restores it as one file named kName; this program reads the table and finds, for each
// catalogue entry, its row, and the rows that stand for things without data.
class AttributeRecord {
 public:
  static constexpr std::string_view kMarkKey = "ATTRS";
  static constexpr std::string_view kMarkValue = "1";
  // The name field of the record, made unique in its set by a number before ".bin" when taken.
  static constexpr std::string_view kName = "~pavek-attributs-linux.bin";

  // Whether an entry is an attribute record (by the mark of its extra string).
  static bool marks(const CatalogueEntry& entry);
  // The index of the set's attribute record: the last marked entry; nullopt when there is none.
  static std::optional<std::size_t> find(const std::vector<CatalogueEntry>& catalogue);

  // The record from the table's bytes, for a catalogue of entryCount entries in which it is
  // entry recordIndex. nullopt when the table cannot be read or does not fit the catalogue:
  // a row naming an entry that is not there, or the record itself, or one named twice; a
  // hard link to a row that is no file; a piece outside the catalogue.
  static std::optional<AttributeRecord> from(std::span<const std::uint8_t> bytes,
                                             std::size_t entryCount, std::size_t recordIndex);

  const AttributeTable& table() const { return table_; }
  const std::vector<AttributeRow>& rows() const { return table_.rows(); }
  // The row of catalogue entry index (a file, or a piece of a large file's first entry);
  // nullptr when the table has none.
  const AttributeRow* forEntry(std::size_t index) const;
  // Whether catalogue entry index holds a later piece of a large file (restored with it).
  bool isLaterPiece(std::size_t index) const;
  std::size_t recordIndex() const { return recordIndex_; }

 private:
  AttributeTable table_;
  std::unordered_map<std::size_t, std::size_t> rowOfEntry_;
  std::unordered_map<std::size_t, std::size_t> laterPieces_;
  std::size_t recordIndex_ = 0;
};

}  // namespace pavek
