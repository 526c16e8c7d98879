/*
 * Turns the catalogue of a backup set into the list of entries that can be shown, and restores
 * them one at a time. The constructor reads the whole catalogue, then readRecord, when there is an
 * attribute record, reshapes the list: entries with data first, rows without data behind them.
 * extract goes through the record's row when the entry has one and straight to the reader
 * otherwise. Entries without data are only noted by extract, so finishRestore has to follow the
 * extractions for them to be made.
 */
#include "engine/opened_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/data_runs.h"

#include "platform/dos_path.h"
#include "platform/ui_text.h"

namespace pavek {

OpenedSet::OpenedSet(UiServices& ui, char driveLetter)
    : ui_(ui), reader_(std::make_unique<Desarchive>(ui, driveLetter)) {
  // A set that did not open leaves the lists empty and the counts at zero.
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
  // Compared before readRecord runs, since that takes entries out and adds rows that the end
  // record does not count.
  complete_ = entries_.size() == counted_;
  leftover_ = reader_->CatalogueLeftover();
  // rows_ runs parallel to entries_: the same index in both speaks of the same entry, and whatever
  // changes one list must change the other.
  rows_.assign(entries_.size(), std::nullopt);
  if (const auto at = AttributeRecord::find(entries_)) readRecord(*at);
  // readRecord sets dataEntries_ only when the record could be read. Without a record, each entry
  // comes from the catalogue and has data.
  dataEntries_ = record_ ? dataEntries_ : entries_.size();
  // The reader takes a 32-bit total, so a larger sum is held at the maximum instead of wrapping to
  // a small one.
  reader_->SetTotal(static_cast<std::uint32_t>(
      std::min<std::uint64_t>(totalStored_, std::numeric_limits<std::uint32_t>::max())));
}

// Swaps the two separators, so "a/b\c" becomes "a\b/c". The result stays unambiguous because a
// host file name cannot contain "/".
std::string OpenedSet::shownPath(std::string_view rowPath) {
  std::string shown(rowPath);
  for (char& c : shown) {
    if (c == '/') {
      c = '\\';
    } else if (c == '\\') {
      c = '/';
    }
  }
  return shown;
}

void OpenedSet::readRecord(std::size_t at) {
  // A copy, because the erase below removes the element while its locator is still needed to read
  // the bytes.
  const CatalogueEntry recordEntry = entries_[at];
  // Taken before the erase: the record's indices count the catalogue with the record itself in it.
  const std::size_t catalogueSize = entries_.size();
  // The record is this program's own: never shown as an entry, whether it reads or not.
  totalStored_ -= recordEntry.locator.storedLength;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  rows_.assign(entries_.size(), std::nullopt);
  const auto bytes = reader_->ReadEntryBytes(recordEntry);
  if (bytes) record_ = AttributeRecord::from(*bytes, catalogueSize, at);
  if (!record_) {
    // Damaged or unreadable alike: the reader named the record's entry, this says what it means.
    attributesLost_ = true;
    ui_.messageBox(tx("Les attributs du backup sont illisibles : les fichiers seront restaurés "
                      "sans eux."),
                   tx("ERREUR"), Buttons::Ok, Icon::Warning);
    return;
  }
  std::vector<CatalogueEntry> kept;
  std::vector<std::optional<std::size_t>> keptRows;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Turns an index of the shortened list back into a catalogue index. With the record at 5,
    // entry 4 stays 4 and entry 5 was 6.
    const std::size_t catalogueIndex = i < at ? i : i + 1;
    if (record_->isLaterPiece(catalogueIndex)) {
      // Restored with the file's first entry; its length stays in the total.
      pieces_.emplace(catalogueIndex, std::move(entries_[i]));
      continue;
    }
    const AttributeRow* row = record_->forEntry(catalogueIndex);
    std::optional<std::size_t> rowIndex;
    if (row != nullptr) {
      // The row's position is kept rather than its address; extractWithRecord also needs it to
      // tell TreeRestore which row is meant.
      rowIndex = static_cast<std::size_t>(row - record_->rows().data());
      entries_[i].name = shownPath(row->path);
    }
    kept.push_back(std::move(entries_[i]));
    keptRows.push_back(rowIndex);
  }
  entries_ = std::move(kept);
  rows_ = std::move(keptRows);
  // Set between the two halves of the list: what stands before this index has data, and the rows
  // added below do not. hasData and planAhead rely on that order.
  dataEntries_ = entries_.size();
  const auto& rows = record_->rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const AttributeRow& row = rows[r];
    // Files are in the list already through their catalogue entries, and directories are left to
    // finishRestore.
    if (row.kind == AttributeRow::Kind::File || row.kind == AttributeRow::Kind::Directory) {
      continue;
    }
    CatalogueEntry entry;
    entry.name = shownPath(row.path);
    entry.storedName.clear();
    // Never read from: extractWithRecord returns for such a row before it uses the locator.
    entry.locator = Locator{0, 0, 0, 0};
    entries_.push_back(std::move(entry));
    rows_.push_back(r);
  }
}

std::size_t OpenedSet::indexOf(const CatalogueEntry& entry) const {
  // Entries are known by their address, so callers must pass an element of entries() itself. A
  // copy gives entries_.size(), which the callers take as having no row and no data.
  if (entries_.empty() || &entry < entries_.data() || &entry >= entries_.data() + entries_.size()) {
    return entries_.size();
  }
  return static_cast<std::size_t>(&entry - entries_.data());
}

const AttributeRow* OpenedSet::rowOf(const CatalogueEntry& entry) const {
  const std::size_t index = indexOf(entry);
  if (!record_ || index >= rows_.size() || !rows_[index]) return nullptr;
  return &record_->rows()[*rows_[index]];
}

bool OpenedSet::hasData(const CatalogueEntry& entry) const {
  return indexOf(entry) < dataEntries_;
}

ExtractResult OpenedSet::extract(const CatalogueEntry& entry, std::string_view destinationDirectory,
                                 bool tree) {
  const std::size_t index = indexOf(entry);
  const ExtractResult result =
      record_ && index < rows_.size() && rows_[index]
          ? extractWithRecord(entry, record_->rows()[*rows_[index]], *rows_[index],
                              destinationDirectory, tree)
          : reader_->ExtractEntry(entry.locator, entry.name, destinationDirectory, tree ? 1 : 0,
                                  &entry.status, &entry.extra);
  // Only a restore without the tree can bring names of different folders together. "DOCS\A.TXT" is
  // met as "A.TXT", the name it has in the destination.
  if (!tree && result == ExtractResult::Done) {
    const std::string_view name = entry.name;
    const std::size_t cut = name.rfind('\\');
    const std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
    if (!file.empty()) replaced_.meet(file);
  }
  return result;
}

// Builds the list of stored forms in the order the extractions will ask for them, with the later
// pieces of a file right behind its first, as extractInPieces reads them.
void OpenedSet::planAhead(const std::vector<std::size_t>& indices, bool testing) {
  std::vector<PlannedForm> forms;
  forms.reserve(indices.size());
  auto plan = [&forms](const CatalogueEntry& entry) {
    // A negative size would become a huge number in the unsigned cast, so it counts as 0.
    forms.push_back({entry.locator, static_cast<std::uint64_t>(std::max(entry.status.st_size, 0))});
  };
  for (const std::size_t index : indices) {
    if (index >= dataEntries_) continue;  // a row only: nothing is read for it
    const CatalogueEntry& entry = entries_[index];
    const AttributeRow* row = rowOf(entry);
    if (row != nullptr && row->kind != AttributeRow::Kind::File) continue;
    plan(entry);
    // A file in pieces reads its later pieces after its first.
    if (row == nullptr) continue;
    for (const std::uint32_t piece : row->pieces) {
      if (const auto it = pieces_.find(piece); it != pieces_.end()) plan(it->second);
    }
  }
  reader_->planAhead(std::move(forms), testing);
}

// The problem list grows over a whole restore. Callers pass problemsTold_ as from and then move it
// to the list's end, so that each problem is shown once.
void OpenedSet::tell(const std::vector<TreeRestore::Problem>& problems, std::size_t from) {
  for (std::size_t i = from; i < problems.size(); ++i) {
    ui_.messageBox(fillIn(tx("Impossible de restaurer %1 : %2."), shownPath(problems[i].name),
                          problems[i].cause),
                   tx("ERREUR"), Buttons::Ok, Icon::Warning);
  }
}

ExtractResult OpenedSet::extractWithRecord(const CatalogueEntry& entry, const AttributeRow& row,
                                           std::size_t rowIndex,
                                           std::string_view destinationDirectory, bool tree) {
  // One TreeRestore gathers the rows wanted for a destination and tree setting. Changing either
  // replaces it, so finishRestore belongs before such a change.
  if (!restore_ || restoreDirectory_ != destinationDirectory || restoreTree_ != tree) {
    // Trailing backslashes go, but the root keeps its own: "c:\a\" becomes "c:\a", while "c:\"
    // stays.
    std::string_view dos = destinationDirectory;
    while (dos.size() > 3 && dos.back() == '\\') dos.remove_suffix(1);
    const auto host = DosPath::toHost(dos);
    restore_ = std::make_unique<TreeRestore>(host.value_or(std::string()), tree);
    restoreDirectory_ = std::string(destinationDirectory);
    restoreTree_ = tree;
    problemsTold_ = 0;
  }
  if (row.kind != AttributeRow::Kind::File) {
    // Done here means that the row is noted; the link or device is made by finishRestore.
    restore_->want(rowIndex);
    return ExtractResult::Done;
  }
  std::string cause;
  if (row.runs.empty() && row.pieces.empty()) {
    // Most files are new where they go: made without a name, given their attributes through
    // their descriptor and named once whole. A name taken goes the general way below.
    auto slot = restore_->slotOf(row, cause);
    if (!slot) {
      ui_.messageBox(fillIn(tx("Impossible de restaurer %1 : %2."), entry.name, cause),
                     tx("ERREUR"), Buttons::Ok, Icon::Warning);
      return ExtractResult::NotCreatable;
    }
    const auto made = reader_->ExtractNewEntry(
        entry.locator, entry.name, slot->directory, slot->name, slot->hostPath, &entry.status,
        &entry.extra, [&](int fd) { restore_->applyToOpen(fd, row); });
    // An empty answer alone leads on to the general way. A failure is an answer too and is
    // returned without a second try.
    if (made) {
      if (*made == ExtractResult::Done) {
        restore_->fileWritten(row, rowIndex, true);
        tell(restore_->problems(), problemsTold_);
        problemsTold_ = restore_->problems().size();
      }
      return *made;
    }
  }
  const auto place = restore_->placeFile(row, cause);
  if (!place) {
    ui_.messageBox(fillIn(tx("Impossible de restaurer %1 : %2."), entry.name, cause), tx("ERREUR"),
                   Buttons::Ok, Icon::Warning);
    return ExtractResult::NotCreatable;
  }
  const bool whole = row.runs.empty() && row.pieces.empty();
  // A sparse or pieced file is left as it is under --keep-existing, as a plain one is.
  struct stat there {};
  // lstat does not follow links, so a link that points nowhere also counts as a file already
  // there.
  if (!whole && reader_->restoreOptions().keepExisting && ::lstat(place->c_str(), &there) == 0) {
    return ExtractResult::KeptExisting;
  }
  // Becomes true only if the reader calls back with a descriptor. fileWritten is thus told whether
  // the attributes were already applied; for a file in pieces they were not.
  bool applied = false;
  const ExtractResult result = whole ? reader_->ExtractEntryAt(entry.locator, entry.name, *place,
                                                               &entry.status, &entry.extra,
                                                               [&](int fd) {
                                                                 restore_->applyToOpen(fd, row);
                                                                 applied = true;
                                                               })
                                     : extractInPieces(entry, row, *place);
  if (result == ExtractResult::Done) {
    restore_->fileWritten(row, rowIndex, applied);
    tell(restore_->problems(), problemsTold_);
    problemsTold_ = restore_->problems().size();
  }
  return result;
}

ExtractResult OpenedSet::extractInPieces(const CatalogueEntry& entry, const AttributeRow& row,
                                         const std::string& place) {
  std::vector<const CatalogueEntry*> parts{&entry};
  for (const std::uint32_t piece : row.pieces) {
    const auto it = pieces_.find(piece);
    // The pieces are looked up before any file is created, so a missing one leaves nothing to
    // clear away.
    if (it == pieces_.end()) return ExtractResult::NotCreatable;
    parts.push_back(&it->second);
  }
  // A file without recorded runs is treated as one run from 0 over its whole size.
  const std::vector<AttributeRow::Run> runs =
      row.runs.empty() ? std::vector<AttributeRow::Run>{{0, row.size}} : row.runs;
  // The file is made beside its place and takes it only once whole, so that a failed restore
  // leaves a file it would replace as it was.
  const std::string whole = place + ".~pavek-entier";
  const int out =
      ::open(whole.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  auto failed = [&](const std::string& why) {
    ui_.messageBox(fillIn(tx("Impossible de restaurer %1 : %2."), entry.name, why), tx("ERREUR"),
                   Buttons::Ok, Icon::Warning);
    return ExtractResult::NotCreatable;
  };
  if (out < 0) return failed(std::strerror(errno));
  // Each piece is restored and checked beside the file, then put at its places in it.
  const std::string aside = place + ".~pavek-morceau";
  // Counts the data bytes over all the pieces and is not reset between them: after a first piece
  // of 1000 bytes, the second starts at 1000.
  std::uint64_t from = 0;
  ExtractResult result = ExtractResult::Done;
  std::vector<std::uint8_t> buffer(1 << 20);
  for (const CatalogueEntry* part : parts) {
    result = reader_->ExtractEntryAt(part->locator, entry.name, aside, &part->status, &part->extra);
    if (result != ExtractResult::Done) break;
    const int in = ::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool copied = in >= 0;
    while (copied) {
      const ssize_t got = ::read(in, buffer.data(), buffer.size());
      if (got <= 0) {
        // A read of 0 is the end of the piece and a success; a negative one is a failure.
        copied = got == 0;
        break;
      }
      copied = DataRuns::write(out, runs, from, buffer.data(), static_cast<std::size_t>(got));
      from += static_cast<std::uint64_t>(got);
    }
    if (in >= 0) ::close(in);
    ::unlink(aside.c_str());
    if (!copied) {
      result = failed(std::strerror(errno));
      break;
    }
  }
  ::unlink(aside.c_str());
  // Setting the size also covers a hole at the end of the file, where no write would have extended
  // it.
  const bool sized =
      result == ExtractResult::Done && ::ftruncate(out, static_cast<off_t>(row.size)) == 0;
  // Closed whatever the result, and its answer counts, because some write errors are reported only
  // at close.
  const bool closed = ::close(out) == 0;
  if (result == ExtractResult::Done && !(sized && closed)) result = failed(std::strerror(errno));
  if (result == ExtractResult::Done && ::rename(whole.c_str(), place.c_str()) != 0) {
    result = failed(std::strerror(errno));
  }
  if (result != ExtractResult::Done) ::unlink(whole.c_str());
  return result;
}

std::vector<TreeRestore::Problem> OpenedSet::finishRestore(bool everything) {
  if (!restore_ || !record_) return {};
  // Directories are not entries, so no extraction has asked for them; they are wanted here before
  // finish runs.
  if (everything) {
    const auto& rows = record_->rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].kind == AttributeRow::Kind::Directory) restore_->want(r);
    }
  }
  restore_->finish(record_->rows());
  tell(restore_->problems(), problemsTold_);
  // Copied because the reset destroys the list. The next extraction then starts a fresh
  // TreeRestore, even into the same destination.
  std::vector<TreeRestore::Problem> problems = restore_->problems();
  restore_.reset();
  problemsTold_ = 0;
  return problems;
}

}  // namespace pavek
