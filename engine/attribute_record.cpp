/*
 * Ties the rows of a parsed attribute table to the entries of a catalogue. from() walks the rows
 * once, in order, and fills two maps from entry index to row index, one for first entries and one
 * for later pieces. The lookups afterwards only read those maps, and an entry index stands in at
 * most one of them.
 */
#include "engine/attribute_record.h"

namespace pavek {

bool AttributeRecord::marks(const CatalogueEntry& entry) {
  return entry.extra.value(kMarkKey) == std::optional<std::string>(kMarkValue);
}

std::optional<std::size_t> AttributeRecord::find(const std::vector<CatalogueEntry>& catalogue) {
  for (std::size_t i = catalogue.size(); i-- > 0;) {
    if (marks(catalogue[i])) return i;
  }
  return std::nullopt;
}

std::optional<AttributeRecord> AttributeRecord::from(std::span<const std::uint8_t> bytes,
                                                     std::size_t entryCount,
                                                     std::size_t recordIndex) {
  auto table = AttributeTable::parse(bytes);
  if (!table) return std::nullopt;
  AttributeRecord record;
  record.recordIndex_ = recordIndex;
  const auto& rows = table->rows();
  // Tests against the maps as filled so far, so an index repeated within one row's pieces is
  // caught too.
  auto usable = [&](std::size_t entry) {
    return entry < entryCount && entry != recordIndex && record.rowOfEntry_.count(entry) == 0 &&
           record.laterPieces_.count(entry) == 0;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AttributeRow& row = rows[i];
    if (row.kind == AttributeRow::Kind::File) {
      if (!usable(row.entry)) return std::nullopt;
      record.rowOfEntry_[row.entry] = i;
      for (const std::uint32_t piece : row.pieces) {
        if (!usable(piece)) return std::nullopt;
        record.laterPieces_[piece] = i;
      }
    } else {
      if (row.entry != AttributeRow::kNoEntry || !row.pieces.empty()) return std::nullopt;
      // The range test comes first: it keeps rows[row.linkRow] inside the vector.
      if (row.kind == AttributeRow::Kind::HardLink &&
          (row.linkRow >= i || rows[row.linkRow].kind != AttributeRow::Kind::File)) {
        return std::nullopt;
      }
    }
  }
  // The maps hold row indexes, not pointers, so they stay right after this move.
  record.table_ = std::move(*table);
  return record;
}

const AttributeRow* AttributeRecord::forEntry(std::size_t index) const {
  const auto it = rowOfEntry_.find(index);
  return it == rowOfEntry_.end() ? nullptr : &table_.rows()[it->second];
}

bool AttributeRecord::isLaterPiece(std::size_t index) const {
  return laterPieces_.count(index) != 0;
}

}  // namespace pavek
