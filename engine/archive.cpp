#include "engine/archive.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "codec/huffman_codec.h"
#include "engine/archive_limits.h"
#include "engine/attribute_record.h"
#include "engine/engine_prompts.h"
#include "engine/extra_fields.h"
#include "engine/long_name.h"
#include "engine/name_clashes.h"
#include "engine/source_snapshot.h"
#include "engine/volume_name.h"
#include "platform/clock_random.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/file_status.h"
#include "platform/ui_text.h"

namespace pavek {

using namespace archive_limits;

namespace {

// A worker read the file before the writer took its attributes: the access time kept is the
// one from before that reading, as when the writer reads the file itself after taking them.
void accessTimeBefore(AttributeRow& row, const struct stat& read, const struct timespec& before) {
  if (row.kind != AttributeRow::Kind::File ||
      row.size != static_cast<std::uint64_t>(read.st_size) ||
      row.mtimeSeconds != read.st_mtim.tv_sec ||
      row.mtimeNanoseconds != static_cast<std::uint32_t>(read.st_mtim.tv_nsec)) {
    return;
  }
  row.atimeSeconds = before.tv_sec;
  row.atimeNanoseconds = static_cast<std::uint32_t>(before.tv_nsec);
}

}  // namespace

Archive::Archive(UiServices& ui, ArchiveOptions options) : ui_(ui) {
  // A write past a file-size limit must fail as a write, not end the process mid-block.
  ignoreFileSizeSignal();
  setIdentifier_ = setIdentifierFrom(ClockSeededRandom().next());
  tree_ = options.tree ? 1 : 0;
  quickClear_ = options.quickClear ? 1 : 0;
  driveLetter_ = DosPath::toLower(std::string_view(&options.driveLetter, 1))[0];
  compress_ = options.compress ? 1 : 0;
  checksums_ = options.checksums;
  compressEach_ = options.compress && options.compressEach;
  if (options.attributes && options.checksums) {
    attributes_ = std::make_unique<AttributeCollector>();
    attributes_->onRow(
        [this](const std::vector<std::uint8_t>& row) { journal_.attributeRow(row); });
  }
  replaceOlderSet_ = std::move(options.replaceOlderSet);

  window_ = ui_.makeProgressWindow(&abort_);
  fileGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 90, 232, 17, 2);
  diskGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 60, 232, 17, 2);
  window_->create();
  window_->setLine(2, 10, 10, tx("Backup en cours ..."));
  window_->show();
  diskGauge_->setRange(0, 100);
  diskGauge_->setLed(4, 80);
  diskGauge_->setValue(0);
  fileGauge_->setRange(0, options.fileCount);
  fileGauge_->setValue(0);
  // "Fichier": how far the volume file being written fills this disk; "Backup": the items of
  // the whole backup done.
  diskGauge_->setCaption(tx("Fichier"));
  fileGauge_->setCaption(tx("Backup"));
  sourceTotal_ = options.totalBytes;

  ui_.pumpMessages();
  basePath_ = std::move(options.basePath);
  volumeNumber_ = 1;
  ui_.pumpMessages();

  DriveTable::resolve(driveLetter_, {1, true, {}, true});  // the disk in the drive now
  if (!diskAccepted()) {                                   // before the code is asked for
    declined_ = true;
    finished_ = false;
    return;
  }

  std::string code;
  if (options.protect) {
    // An empty code means an unprotected set.
    code = EnginePrompts::askNewCode(ui_);
  }
  scrambler_ = Scrambler(std::move(code));
  journal_.begin(basePath_, setIdentifier_, Scrambler::codeCheck(scrambler_.code()));
  tellJournalFailure();
  // The record that a file's writing began is on the file system before any of its bytes.
  volume_.beforeHandOver([this] { journal_.handOver(); });

  OpenVolume();
  OpenCatalogue();
}

Archive::~Archive() {
  if (!finished_) Finish();
}

void Archive::OpenCatalogue() {
  entryCount_ = 0;
  catalogueBytes_ = 0;
  catalogueCrc_ = Crc32();
  catalogueTail_.clear();
  cataloguePath_ = temporaryName("PAVEK");
  if (!cataloguePath_.empty()) catalogue_ = FileHandle::open(cataloguePath_, "w+b");
}

bool Archive::AddCatalogueEntry(std::string_view name, const Locator& locator,
                                const FileStatus& status, std::optional<std::uint32_t> crc) {
  if (!catalogue_) return false;
  ExtraFields extra;
  if (checksums_ && crc) extra.setCrc32(*crc);
  if (longNameField_) extra.set(LongName::kNameKey, *longNameField_);
  if (markField_) extra.set(AttributeRecord::kMarkKey, *markField_);
  const auto record = packEntry(name, locator, status, extra.text());
  if (catalogueTail_.size() + record.size() > kCatalogueHeld && !spillCatalogue()) return false;
  catalogueTail_.insert(catalogueTail_.end(), record.begin(), record.end());
  ++entryCount_;
  catalogueBytes_ += record.size();
  catalogueCrc_.update(record);
  journal_.entryWritten(record);
  return true;
}

bool Archive::spillCatalogue() {
  if (catalogueTail_.empty()) return true;
  if (!catalogue_) return false;
  const std::uint64_t before = catalogueBytes_ - catalogueTail_.size();
  if (catalogue_.write(catalogueTail_.data(), catalogueTail_.size()) == catalogueTail_.size() &&
      catalogue_.flush()) {
    catalogueTail_.clear();
    return true;
  }
  // Never leave part of the records behind: the file must stay a whole number of entries.
  if (!catalogue_.truncate(before)) catalogue_.close();
  return false;
}

std::string Archive::plainName(std::string_view name) {
  // A backslash inside a name ("/" in the set's text) would be a separator to a plain reader.
  const bool slash = name.find('/') != std::string_view::npos;
  if (!slash && name.size() <= kMaxEntryName && shortNames_.claim(name)) {
    return std::string(name);
  }
  if (!slash && name.size() > kMaxEntryName) {
    ExtraFields beside;
    beside.setCrc32(0);
    if (auto stored = shortNames_.shorten(name, beside)) {
      longNameField_ = std::move(stored->fieldValue);
      return std::move(stored->shortName);
    }
  }
  // Names alike but for letter case, or beyond what the extra string can say: the exact name
  // is the record's.
  std::string safe(name);
  for (char& c : safe) {
    if (c == '/') c = '_';
  }
  return shortNames_.shortForm(safe);
}

void Archive::workAhead(const std::vector<std::string>& items, unsigned threads) {
  shortNames_.reserve(items.size() + 2);  // the items, the attribute record, the catalogue
  if (threads == 0) threads = CompressionAhead::defaultThreads();
  if (threads < 2 || finished_) return;
  if (compress_ != 0) {
    ahead_ = std::make_unique<CompressionAhead>(items, threads, checksums_);
  } else {
    // Reading from the page cache, a few readers keep ahead of the writer.
    readAhead_ = std::make_unique<CompressionAhead>(
        items, std::min(threads, kReadAheadThreads), checksums_, CompressionAhead::kBudget,
        CompressionAhead::Work::Read, attributes_ != nullptr);
  }
}

std::optional<std::string> Archive::storedName(std::string_view name) {
  // What the format cannot hold faithfully is refused like an unreadable file.
  if (attributes_) return plainName(name);
  if (name.size() > kMaxEntryName) {
    // A long name rides in the extra string, so it needs one.
    if (!checksums_) return std::nullopt;
    ExtraFields beside;
    beside.setCrc32(0);
    auto stored = shortNames_.shorten(name, beside);
    if (!stored) return std::nullopt;
    longNameField_ = std::move(stored->fieldValue);
    return std::move(stored->shortName);
  }
  shortNames_.note(name);
  return std::string(name);
}

Archive::ItemEnd Archive::readAndStore(std::string_view path, std::string_view name,
                                       Locator locator, const FileStatus& s1) {
  // A file written to while it was read is read once more; changed again, it is kept as
  // read, and told.
  ItemEnd result = ItemEnd::Changed;
  FileStatus status = s1;
  for (int reading = 0; result == ItemEnd::Changed; ++reading) {
    lastReading_ = reading > 0;
    if (lastReading_) {
      const auto again = !source_            ? fileStatus(path)
                         : source_->restat() ? std::optional<FileStatus>(source_->fileStatus())
                                             : std::nullopt;
      if (!again) return ItemEnd::Stop;
      status = *again;
      locator = {volumeNumber_, position(), 0, compress_};
    }
    readFrom_ =
        source_ ? std::optional<SourceSnapshot>(source_->snapshot()) : SourceSnapshot::of(path);
    watching_ = true;
    if (compress_ != 0) {
      result = compressAndStore(path, name, locator, status);
    } else if (abort_ != 0) {
      result = ItemEnd::Stop;
    } else {
      result = storeRaw(path, name, locator, status);
      if (result == ItemEnd::Done && compressionEndedBy_) ++rawAfterCompression_;
    }
    watching_ = false;
  }
  return result;
}

std::optional<AddFileResult> Archive::storeFile(std::string_view path, std::string_view name,
                                                std::string_view plain, Locator locator,
                                                const FileStatus& s1,
                                                std::optional<AttributeCollector::Plan>& plan) {
  const auto shortName = storedName(name);
  if (!shortName) return AddFileResult::NotAccessible;
  name = *shortName;
  const auto size =
      source_ ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(source_->status().st_size))
              : fileSize(path);
  if (plan && (plan->sparse || (size && *size > kUint32Max))) {
    journal_.fileStarted(name);
    if (const auto end = storeInPieces(path, name, s1, plan->row)) {
      if (*end == ItemEnd::Stop) return AddFileResult::Stop;
      if (*end == ItemEnd::NotAccessible) return AddFileResult::NotAccessible;
      updateDiskGauge();
      fileGauge_->setValue(fileGauge_->value() + 1);
      window_->blankLine(1);
      return abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done;
    }
  }
  if (size && *size > kUint32Max) {
    lastCause_ = fillIn(tx("il fait %1 octets, 4 Gio ou plus"), *size);
    return AddFileResult::NotAccessible;
  }
  window_->setEntry(path);
  sourceCurrent_ = size.value_or(0);
  if (source_) lastLength_ = size;

  journal_.fileStarted(name);
  const ItemEnd result = readAndStore(path, name, locator, s1);
  if (result == ItemEnd::Stop) return AddFileResult::Stop;
  if (result == ItemEnd::NotAccessible) return AddFileResult::NotAccessible;
  if (result == ItemEnd::Done && plan) {
    if (compressedAhead_) {
      accessTimeBefore(plan->row, compressedAhead_->first, compressedAhead_->second);
    }
    attributes_->fileStored(plan->row, entryCount_ - 1);
  }
  if (result == ItemEnd::Done && tree_ == 0) sameNames_.meet(plain);
  return std::nullopt;
}

AddFileResult Archive::AddFile(std::string_view path) {
  lastLength_.reset();
  compressedAhead_.reset();
  const AddFileResult result = addItem(path);
  if (source_ && readAhead_) readAhead_->giveBack(source_->takeMemory());
  if (source_ && ahead_) ahead_->giveBack(source_->takeMemory());
  source_.reset();
  return result;
}

AddFileResult Archive::addItem(std::string_view path) {
  if (finished_) return AddFileResult::Stop;
  lastCause_.clear();
  const std::string_view name =
      tree_ != 0 ? path.substr(std::min<std::size_t>(3, path.size())) : DosPath::fileName(path);
  longNameField_.reset();
  std::optional<AttributeCollector::Plan> plan;
  const bool emptyDirectoryItem = !path.empty() && path.back() == '\\';
  const bool fileItem = !emptyDirectoryItem && DosPath::isDosPath(path);
  // A file read ahead comes with its status, which the attributes take rather than look again.
  std::optional<CompressionAhead::Stream> read;
  if (readAhead_ && fileItem) read = readAhead_->take(path, [this] { ui_.pumpMessages(); });
  if (attributes_) {
    const auto unused = [&](AddFileResult result) {
      if (read) readAhead_->giveBack(std::move(read->bytes));
      return result;
    };
    if (abort_ != 0) return unused(AddFileResult::Stop);
    plan = attributes_->plan(path, name, tree_ != 0, read ? &read->status : nullptr);
    if (plan->what == AttributeCollector::What::Refused) {
      lastCause_ = plan->cause;
      return unused(AddFileResult::NotAccessible);
    }
    if (plan->what == AttributeCollector::What::RowOnly) {
      fileGauge_->setValue(fileGauge_->value() + 1);
      return unused(abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done);
    }
    if (plan->what == AttributeCollector::What::Absent) plan.reset();
  }
  // A regular file is opened once: its status, length and bytes all come from there.
  if (fileItem) {
    if (read) {
      if (plan) accessTimeBefore(plan->row, read->status, read->accessedBefore);
      source_ = OpenSource::inMemory(std::move(read->bytes), read->status, read->crc,
                                     DosPath::driveLetter(path));
    }
    if (!sourceBuffer_) sourceBuffer_.reset(new std::uint8_t[kSourceBuffer]);
    const std::span<std::uint8_t> buffer{sourceBuffer_.get(), kSourceBuffer};
    // A file the attributes looked at is opened by its name in the directory held open.
    const auto place = plan && plan->what == AttributeCollector::What::StoreData && !source_
                           ? attributes_->lastPlace()
                           : std::nullopt;
    if (place) source_ = OpenSource::openAt(place->directory, place->name, path, buffer);
    if (!source_) source_ = OpenSource::open(path, buffer);
  }
  const auto s1 = source_ ? std::optional<FileStatus>(source_->fileStatus()) : fileStatus(path);
  if (!s1) return AddFileResult::Stop;
  const Locator locator{volumeNumber_, position(), 0, compress_};

  const bool directory = (s1->st_mode & FileStatus::kDirectory) != 0;
  if (!emptyDirectoryItem && !directory) {
    if (const auto end = storeFile(path, name, name, locator, *s1, plan)) return *end;
  }

  updateDiskGauge();
  fileGauge_->setValue(fileGauge_->value() + 1);
  sourceDone_ += sourceCurrent_;
  sourceCurrent_ = 0;
  window_->setBytes(sourceDone_, sourceTotal_);
  window_->blankLine(1);
  return abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done;
}

void Archive::writeAttributeRecord() {
  const std::vector<std::uint8_t>& table = attributes_->tableBytes();
  const std::string file = temporaryName("PAVEK");
  if (file.empty()) return;
  {
    FileHandle out = FileHandle::open(file, "wb");
    if (!out || out.write(table.data(), table.size()) != table.size() || !out.close()) {
      deleteFile(file);
      return;
    }
  }
  std::string name(AttributeRecord::kName);
  const std::string stem = name.substr(0, name.size() - 4);
  for (int number = 2; shortNames_.taken(name); ++number) {
    name = stem + "-" + std::to_string(number) + ".bin";
  }
  shortNames_.note(name);
  // Like the catalogue, the record is written after a stop too: it tells of what was stored.
  const std::uint16_t abort = abort_;
  abort_ = 0;
  longNameField_.reset();
  markField_ = std::string(AttributeRecord::kMarkValue);
  if (const auto s1 = fileStatus(file)) {
    const Locator locator{volumeNumber_, position(), 0, compress_};
    if (abort != 0) {
      // After a stop the stop request stays, so the record is written raw, whole, as the
      // catalogue is.
      Locator at{volumeNumber_, position(), 0, 0};
      Crc32 crc;
      const StoredForm form = storeOnDisks(
          [&] { return WriteStoredForm(file, true, checksums_ ? &crc : nullptr); }, at);
      if (form.complete) {
        at.storedLength = form.length;
        FileStatus status = *s1;
        status.st_size = static_cast<std::int32_t>(form.length);
        AddCatalogueEntry(name, at, status, crc.value());
      }
    } else if (compress_ != 0) {
      compressAndStore(file, name, locator, *s1);
    } else {
      storeRaw(file, name, locator, *s1);
    }
  }
  markField_.reset();
  abort_ = std::max(abort_, abort);
  deleteFile(file);
}

bool Archive::Finish() {
  if (!finished_) {
    if (attributes_ && !attributes_->empty()) writeAttributeRecord();
    finished_ = FinishSet();
    closeVolume();
    // A set that could not be finished keeps its work file, so it can still be; one that
    // holds no entry has nothing to give, now or later.
    const bool nothingToSave = !*finished_ && entryCount_ == 0;
    if (*finished_ || nothingToSave) {
      journal_.finished();
    } else {
      settleWorkFile();
    }
    if (!*finished_ && finishRefused_) {
      ui_.notify({NoticeKind::SetNotFinished});
      ui_.messageBox(
          nothingToSave
              ? tx("Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a "
                   "été refusé. Aucun fichier n'a été écrit en entier : il n'y a rien à sauver.")
              : tx("Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a "
                   "été refusé. Les fichiers déjà écrits pourront être sauvés au prochain "
                   "démarrage, ou par pavek-cli recover."),
          tx("Erreur !!!"), Buttons::Ok, Icon::Warning);
    }
    // The work file goes whether or not the set could be finished.
    catalogue_.close();
    if (!cataloguePath_.empty()) deleteFile(cataloguePath_);
    cataloguePath_.clear();
  }
  return *finished_;
}

bool Archive::FinishSet() {
  scrambler_.resetKey();
  const bool whole = spillCatalogue();
  catalogue_.close();
  if (!whole) {
    // The entries stay in the journal: the set can still be finished from there.
    temporaryFailure();
    return false;
  }
  // Room kept free on the last volume the names allow is counted for a raw catalogue.
  if (volumeNumber_ >= kMaxVolume) compress_ = 0;
  Locator locator{volumeNumber_, position(), 0, compress_};
  if (compress_ != 0 && !cataloguePath_.empty()) {
    const std::string compressed = temporaryName("PAVEK");
    // The catalogue is written whatever was stopped: no abort flag here.
    const CodecHooks hooks{.pump = [this] { ui_.pumpMessages(); }};
    const bool ok = !compressed.empty() && compressInto(cataloguePath_, compressed, hooks);
    // Trying each file, the catalogue too is compressed only when that makes it smaller.
    const bool pays = !compressEach_ || (ok && fileSize(compressed) < fileSize(cataloguePath_));
    if (ok && pays) {
      deleteFile(cataloguePath_);
      cataloguePath_ = compressed;
    } else {
      // Stored raw rather than lost.
      if (!compressed.empty()) deleteFile(compressed);
      locator.method = 0;
    }
  }

  // The catalogue is always written whole, also after a stop; a disk that fails takes it
  // again from its start on the next one.
  writing_ = Writing::Catalogue;
  for (;;) {
    locator.volume = volumeNumber_;
    locator.offset = position();
    const StoredForm form = WriteStoredForm(cataloguePath_, true);
    if (form.complete || (!form.opened && entryCount_ == 0)) {
      locator.storedLength = form.length;
      break;
    }
    // Only a failed disk, which moved the set on to the next one, is worth another try.
    if (!form.opened || limitReached_ || !writeFailed_) return false;
  }

  writing_ = Writing::EndRecord;
  FileStatus workFile;  // readers skip it, so a status that cannot be read costs nothing
  if (!cataloguePath_.empty()) {
    if (auto status = fileStatus(cataloguePath_)) workFile = *status;
  }
  const auto record = packEndRecord(Scrambler::codeCheck(scrambler_.code()), locator, workFile,
                                    entryCount_, endExtra());
  for (;;) {
    writeFailed_ = false;
    if (!makeRoom(record.size())) return false;
    if (volume_.write(record.data(), record.size()) && volume_.flush() && !writeFailed_) break;
    writeFailure();
  }
  volume_.keepAll();
  closeVolume();
  if (!cataloguePath_.empty()) deleteFile(cataloguePath_);
  cataloguePath_.clear();
  return true;
}

}  // namespace pavek
