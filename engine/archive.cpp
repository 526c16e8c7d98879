#include "engine/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "codec/codec_error.h"
#include "codec/huffman_codec.h"
#include "engine/attribute_record.h"
#include "engine/data_runs.h"
#include "engine/disk_clearing.h"
#include "engine/engine_prompts.h"
#include "engine/extra_fields.h"
#include "engine/long_name.h"
#include "engine/name_clashes.h"
#include "engine/older_volumes.h"
#include "engine/source_snapshot.h"
#include "engine/volume_name.h"
#include "platform/clock_random.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/file_status.h"

namespace pavek {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
// Below this much free space the platform is asked again before every block; above it the
// writer counts down from its last answer (the platform is also asked once per stored form).
// Asking costs a listing of the whole disk on a simulated drive, so it is kept for the last
// blocks of a disk, where a wrong count would matter.
constexpr std::int64_t kRequeryBelow = 64 * 1024;
constexpr std::int64_t kAskPerFormBelow = 16 << 20;
// The longest entry record: a 79-byte name and its zero, the extra string, locator, status.
constexpr std::uint64_t kMaxEntryRecord =
    kMaxEntryName + 1 + kEntryStringLimit + kLocatorSize + kStatusSize;
constexpr std::size_t kReadBuffer = 64 * 1024;
// Files up to this size are compressed into memory instead of a temporary file.
constexpr std::uint64_t kCompressInMemoryUpTo = 4 << 20;

std::uint64_t roundUp(std::uint64_t bytes, std::uint64_t cluster) {
  return (bytes + cluster - 1) / cluster * cluster;
}

// True when target holds the whole compressed form; false on a failure or a stop.
bool compressInto(std::string_view source, const std::string& target, const CodecHooks& hooks) {
  try {
    return CompressFile(source, target, hooks) == CodecResult::Done;
  } catch (const CodecError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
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
  }
  replaceOlderSet_ = std::move(options.replaceOlderSet);

  window_ = ui_.makeProgressWindow(&abort_);
  fileGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 90, 232, 17, 2);
  diskGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 60, 232, 17, 2);
  window_->create();
  window_->setLine(2, 10, 10, "Backup en cours ...");
  window_->show();
  diskGauge_->setRange(0, 100);
  diskGauge_->setLed(4, 80);
  diskGauge_->setValue(0);
  fileGauge_->setRange(0, options.fileCount);
  fileGauge_->setValue(0);
  diskGauge_->setCaption("Disk");
  fileGauge_->setCaption("Fichiers");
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

  OpenVolume();
  OpenCatalogue();
}

Archive::~Archive() {
  if (!finished_) Finish();
}

std::uint32_t Archive::position() const {
  return volume_.isOpen() ? static_cast<std::uint32_t>(volume_.length())
                          : static_cast<std::uint32_t>(kSetIdentifierSize);
}

bool Archive::keepOnDisk(std::string_view rootPath) {
  // An earlier volume of this very set (several volume files on one medium, or the wrong disk
  // inserted) is never cleared away.
  if (rootPath.size() != basePath_.size() + 3) return false;
  if (DosPath::toLower(rootPath.substr(0, basePath_.size())) != DosPath::toLower(basePath_)) {
    return false;
  }
  int number = 0;
  for (char c : rootPath.substr(basePath_.size())) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number >= volumeNumber_) return false;
  FileHandle file = FileHandle::open(rootPath, "rb");
  std::uint8_t id[kSetIdentifierSize];
  return file.read(id, sizeof id) == sizeof id && unpackU16(id) == setIdentifier_;
}

bool Archive::diskAccepted() {
  if (quickClear_ == 1 || !replaceOlderSet_) return true;
  const std::vector<std::string> older = olderVolumes(basePath_, setIdentifier_, volumeNumber_);
  if (older.empty()) return true;
  if (!replaceOlderSet_(volumeNumber_, older)) return false;
  removeVolumes(older);
  return true;
}

bool Archive::OpenVolume() {
  if (quickClear_ == 1) {
    ClearDisk(ui_, driveLetter_, [this](std::string_view p) { return keepOnDisk(p); });
  }
  const auto path = volumeName(basePath_, volumeNumber_);
  if (!path) return false;
  estimateValid_ = false;
  bool created = volume_.create(*path);
  if (created) {
    std::uint8_t id[kSetIdentifierSize];
    packU16(setIdentifier_, id);
    created = volume_.write(id, sizeof id) && volume_.flush();
    if (created) {
      volume_.keepAll();
    } else {
      volume_.cutBack();
      volume_.close();
      deleteFile(*path);
    }
  }
  if (!created) {
    ui_.notify({NoticeKind::VolumeNotCreatable, *path, volumeNumber_});
    ui_.messageBox("Impossible de créer le fichier " + *path + " sur ce disk.", "ERREUR",
                   Buttons::Ok, Icon::Warning);
    return false;
  }
  openVolume_ = volumeNumber_;
  journal_.volumeCreated(volumeNumber_, DosPath::toHost(*path).value_or(*path));
  tellJournalFailure();
  window_->setDisk(volumeNumber_);
  diskCapacity_ = FreeSpace();
  bytesOnDisk_ = 0;
  return true;
}

void Archive::OpenCatalogue() {
  entryCount_ = 0;
  catalogueBytes_ = 0;
  catalogueCrc_ = Crc32();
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
  if (catalogue_.write(record.data(), record.size()) == record.size() && catalogue_.flush()) {
    ++entryCount_;
    catalogueBytes_ += record.size();
    catalogueCrc_.update(record);
    journal_.entryWritten(record);
    return true;
  }
  // Never leave half a record behind: the catalogue must stay a whole number of entries.
  if (!catalogue_.truncate(catalogueBytes_)) catalogue_.close();
  return false;
}

std::int64_t Archive::FreeSpace() {
  const auto length = volume_.isOpen() ? volume_.length() : 0;
  auto estimate = [&] {
    return measuredFree_ -
           static_cast<std::int64_t>(roundUp(length, cluster_) - roundUp(measuredAt_, cluster_));
  };
  if (!estimateValid_ || estimate() < kRequeryBelow) {
    // The platform sees only what reached the file system.
    if (volume_.isOpen() && !volume_.flush()) writeFailed_ = true;
    const auto free = diskFree(driveLetter_ - 'a' + 1);
    if (!free) {
      estimateValid_ = false;
      return 2;
    }
    cluster_ = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(free->sectorsPerCluster) * free->bytesPerSector);
    measuredFree_ = static_cast<std::int64_t>(
        std::min<std::uint64_t>(free->bytes(), std::numeric_limits<std::int64_t>::max() / 2));
    measuredAt_ = length;
    estimateValid_ = true;
  }
  std::int64_t free = std::clamp<std::int64_t>(estimate(), 0, kInt32Max);
  // A volume never grows past what its 32-bit offsets can say.
  if (volume_.isOpen()) {
    free = std::min<std::int64_t>(free, static_cast<std::int64_t>(kUint32Max - length));
  }
  return free;
}

std::int64_t Archive::available() {
  std::int64_t free = FreeSpace();
  if (volumeNumber_ < kMaxVolume) return free;
  // The last volume the names allow keeps room to finish the set.
  const std::uint64_t end = scrambler_.code().size() + endExtra().size() + kEndRecordFixedSize;
  switch (writing_) {
    case Writing::FileData:
      return free - static_cast<std::int64_t>(catalogueBytes_ + kMaxEntryRecord + end);
    case Writing::Catalogue:
      return free - static_cast<std::int64_t>(end);
    case Writing::EndRecord:
      return free;
  }
  return free;
}

std::string Archive::endExtra() const {
  ExtraFields extra;
  if (checksums_) extra.setCrc32(catalogueCrc_.value());
  return extra.text();
}

void Archive::closeVolume() {
  if (!volume_.isOpen()) return;
  estimateValid_ = false;
  const std::uint64_t length = volume_.length();
  const std::uint32_t crc = volume_.crc();
  if (!volume_.close()) {
    writeFailed_ = true;
    ui_.notify({NoticeKind::VolumeWriteFailed, {}, openVolume_});
    ui_.messageBox("Erreur d'écriture sur le disk.", "Erreur", Buttons::Ok, Icon::Warning);
  } else {
    journal_.volumeClosed(openVolume_, length, crc);
  }
  journal_.sync();
  tellJournalFailure();
}

void Archive::tellJournalFailure() {
  if (!journal_.takeSyncFailure() || journalFailureTold_) return;
  journalFailureTold_ = true;
  ui_.notify({NoticeKind::JournalWriteFailed, journal_.path()});
  ui_.messageBox("Erreur d'écriture du journal " + journal_.path() +
                     " : si ce backup est interrompu, il ne pourra pas être terminé.",
                 "Erreur", Buttons::Ok, Icon::Warning);
}

void Archive::writeFailure() {
  writeFailed_ = true;
  if (!volume_.isOpen()) return;
  ui_.notify({NoticeKind::VolumeWriteFailed, {}, volumeNumber_});
  ui_.messageBox("Erreur d'écriture sur le disk " + std::to_string(volumeNumber_) + ".", "Erreur",
                 Buttons::Ok, Icon::Warning);
  // The volume ends with the last stored form that reached it whole; what follows goes to the
  // next disk.
  volume_.cutBack();
  closeVolume();
  ++volumeNumber_;
}

void Archive::volumeLimit() {
  if (!limitReached_) {
    limitReached_ = true;
    ui_.notify({NoticeKind::VolumeLimit});
    ui_.messageBox("Le backup ne peut pas dépasser 999 disks.", "Erreur", Buttons::Ok,
                   Icon::Warning);
  }
  abort_ = 1;
}

void Archive::temporaryFailure() {
  EnginePrompts::temporaryFileFailure(ui_);
}

bool Archive::makeRoom(std::size_t n) {
  const auto need = static_cast<std::int64_t>(n);
  if (volume_.isOpen() && need <= available()) return true;
  if (volume_.isOpen()) {
    if (volumeNumber_ >= kMaxVolume) {
      volumeLimit();
      return false;
    }
    ++volumeNumber_;
  }
  if (volumeNumber_ > kMaxVolume) {
    volumeLimit();
    return false;
  }
  // Asked until a disk with room for the block is in the drive, or the user gives up: Cancel
  // stops the backup as a stop request does, so nobody without another disk is trapped.
  do {
    closeVolume();
    DriveTable::release(driveLetter_);
    const Answer answer = ui_.requestDisk(EnginePrompts::diskRequest(volumeNumber_), volumeNumber_,
                                          driveLetter_, Buttons::OkCancel);
    ui_.pumpMessages();
    DriveTable::resolve(driveLetter_, {volumeNumber_, true, {}, true});
    if (answer != Answer::Ok) {
      abort_ = 1;
      if (writing_ != Writing::FileData) finishRefused_ = true;
      return false;
    }
    if (!diskAccepted()) continue;  // asked for again
    OpenVolume();
    if (!volume_.isOpen() || FreeSpace() < need)
      EnginePrompts::driveProblem(ui_, driveLetter_, true);
  } while (!volume_.isOpen() || FreeSpace() < need);
  if (need > available()) {
    volumeLimit();
    return false;
  }
  return true;
}

std::size_t Archive::WriteBlock(const std::uint8_t* bytes, std::size_t n) {
  if (!makeRoom(n)) return 0;
  if (!volume_.write(bytes, n)) {
    writeFailure();
    return 0;
  }
  return n;
}

void Archive::updateDiskGauge() {
  const std::int64_t capacity = diskCapacity_ == 0 ? 1 : diskCapacity_;
  diskGauge_->setValue(
      static_cast<int>(std::min<std::int64_t>(bytesOnDisk_ * 100 / capacity, kInt32Max)));
}

Archive::StoredForm Archive::WriteStoredForm(const std::string& fileName, bool catalogue,
                                             Crc32* crc) {
  scrambler_.resetKey();
  writeFailed_ = false;
  // The platform is asked afresh once per stored form near the end of a disk only: far from
  // it the count goes on down (what else fills the disk there ends in a write error, which is
  // handled).
  if (FreeSpace() < kAskPerFormBelow) estimateValid_ = false;
  StoredForm form;
  FileHandle in = FileHandle::open(fileName, "rb");
  form.opened = in.isOpen();
  if (!catalogue && abort_ != 0) return form;
  if (!in) return form;
  in.setBuffer(kReadBuffer);

  const auto length = in.length();
  if (!length || *length > kUint32Max) return form;
  return writeStoredBytes(
      form, *length, [&](std::uint8_t* to, std::size_t n) { return in.read(to, n); }, catalogue,
      crc);
}

Archive::StoredForm Archive::WriteStoredForm(std::span<const std::uint8_t> bytes) {
  scrambler_.resetKey();
  writeFailed_ = false;
  if (FreeSpace() < kAskPerFormBelow) estimateValid_ = false;
  StoredForm form;
  form.opened = true;
  if (abort_ != 0 || bytes.size() > kUint32Max) return form;
  std::size_t at = 0;
  const auto read = [&](std::uint8_t* to, std::size_t n) {
    n = std::min(n, bytes.size() - at);
    if (n != 0) std::memcpy(to, bytes.data() + at, n);
    at += n;
    return n;
  };
  return writeStoredBytes(form, bytes.size(), read, false, nullptr);
}

Archive::StoredForm Archive::writeStoredBytes(
    StoredForm form, std::uint64_t total,
    const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, bool catalogue,
    Crc32* crc) {
  window_->setLine(1, 14, 30, "Ecriture ...");
  if (crc != nullptr) *crc = Crc32();

  std::array<std::uint8_t, kBlockSize> block{};
  std::size_t n = read(block.data(), std::min<std::uint64_t>(total, kBlockSize));
  std::uint64_t written = 0;
  if (n == 0) {
    form.complete = total == 0;
    return form;
  }
  while (written < total && (catalogue || abort_ == 0) && !writeFailed_) {
    ui_.pumpMessages();
    if (crc != nullptr) crc->update(block.data(), n);
    if (!scrambler_.empty()) scrambler_.scramble(block.data(), n);
    const std::size_t done = WriteBlock(block.data(), n);
    written += done;
    bytesOnDisk_ += static_cast<std::int64_t>(done);
    updateDiskGauge();
    if (!catalogue)
      window_->setBytes(sourceDone_ + std::min(written, sourceCurrent_), sourceTotal_);
    window_->repaintNow();
    if (done == 0) break;
    n = read(block.data(), std::min<std::uint64_t>(total - written, kBlockSize));
    if (n == 0) break;  // the file shrank or could not be read any further
  }
  if (writeFailed_) writeFailure();

  form.complete = written == total && !writeFailed_;
  if (form.complete) {
    // Only a stored form that reached the file system whole is claimed by the catalogue.
    if (volume_.flush()) {
      volume_.keepAll();
    } else {
      writeFailure();
      form.complete = false;
    }
  }
  if (form.complete) form.length = static_cast<std::uint32_t>(total);
  return form;
}

Archive::ItemEnd Archive::cutShort() {
  // Stopped (by the user or the volume limit): the item ends, then the backup stops. A write
  // or read failure: this file is lost, the caller may go on with the next one.
  return abort_ != 0 ? ItemEnd::StoppedInForm : ItemEnd::NotAccessible;
}

Archive::StoredForm Archive::storeOnDisks(const std::string& fileName, Locator& locator,
                                          Crc32* crc) {
  return storeOnDisks([&] { return WriteStoredForm(fileName, false, crc); }, locator);
}

Archive::StoredForm Archive::storeOnDisks(const std::function<StoredForm()>& write,
                                          Locator& locator) {
  StoredForm form = write();
  // A disk that failed a write (a file-size limit, a medium gone) ended its volume before this
  // stored form; the form is written once more from its start on the next disk.
  if (form.opened && !form.complete && writeFailed_ && abort_ == 0 && !limitReached_) {
    locator.volume = volumeNumber_;
    locator.offset = position();
    form = write();
  }
  return form;
}

bool Archive::sourceChanged(std::string_view path) {
  if (!watching_) return false;  // a file of the writer's own (the attribute record)
  const auto now = SourceSnapshot::of(path);
  if (readFrom_ && now && *now == *readFrom_) return false;
  if (!lastReading_) return true;
  changed_.emplace_back(path);
  ui_.messageBox("Le fichier " + std::string(path) +
                     " a changé pendant le backup : il est sauvé tel qu'il a été lu.",
                 "Attention", Buttons::Ok, Icon::Warning);
  return false;
}

Archive::ItemEnd Archive::storeRaw(std::string_view path, std::string_view name, Locator locator,
                                   const FileStatus& s1) {
  locator.method = 0;
  Crc32 crc;
  const StoredForm form = storeOnDisks(std::string(path), locator, checksums_ ? &crc : nullptr);
  if (!form.opened) return ItemEnd::NotAccessible;
  if (!form.complete) return cutShort();
  locator.storedLength = form.length;
  // The status tells the length that was read, which a restore checks.
  FileStatus status = s1;
  status.st_size = static_cast<std::int32_t>(form.length);
  if (sourceChanged(path)) return ItemEnd::Changed;
  if (!AddCatalogueEntry(name, locator, status, crc.value())) {
    temporaryFailure();
    return ItemEnd::Stop;
  }
  return ItemEnd::Done;
}

Archive::ItemEnd Archive::storeSmaller(std::string_view path, std::string_view name,
                                       Locator locator, const FileStatus& s1,
                                       std::uint64_t compressedLength, std::uint64_t sourceLength,
                                       std::uint32_t crc,
                                       const std::function<StoredForm(Locator&)>& writeCompressed) {
  if (compressedLength >= sourceLength) {
    // Compression does not pay: this file, and unless each file is tried, every later one is
    // stored raw.
    if (!compressEach_) {
      compress_ = 0;
      compressionEndedBy_ = std::string(path);
    }
    return storeRaw(path, name, locator, s1);
  }
  const auto s2 = fileStatus(path);
  if (!s2) return ItemEnd::Stop;
  locator.method = 1;
  const StoredForm form = writeCompressed(locator);
  window_->blankLine(1);
  if (!form.opened) {
    temporaryFailure();
    return ItemEnd::Stop;
  }
  if (!form.complete) return cutShort();
  locator.storedLength = form.length;
  if (sourceChanged(path)) return ItemEnd::Changed;
  if (!AddCatalogueEntry(name, locator, *s2, crc)) {
    temporaryFailure();
    return ItemEnd::Stop;
  }
  return ItemEnd::Done;
}

Archive::ItemEnd Archive::compressAndStore(std::string_view path, std::string_view name,
                                           Locator locator, const FileStatus& s1) {
  window_->setLine(1, 14, 30, "Compression  ...");
  window_->repaintNow();
  // An unreadable source gets the same answer as without compression.
  if (!FileHandle::open(path, "rb")) return ItemEnd::NotAccessible;
  // A stop ends the compression early; the item is then dropped like any stopped item.
  // The CRC is that of the bytes the codec encodes.
  Crc32 crc;
  CodecHooks hooks{.pump = [this] { ui_.pumpMessages(); }, .abortFlag = &abort_};
  if (checksums_) {
    hooks.bytes = [&crc](std::span<const std::uint8_t> bytes) { crc.update(bytes); };
  }

  // A small file goes through memory: no temporary file to create, fill, read back and delete.
  if (const auto size = fileSize(path); size && *size <= kCompressInMemoryUpTo) {
    std::vector<std::uint8_t> stream;
    bool ok = false;
    auto ready = ahead_ ? ahead_->take(path, [this] { ui_.pumpMessages(); }) : std::nullopt;
    if (ready) {
      stream = std::move(ready->bytes);
      ok = true;
    } else {
      try {
        stream.reserve(static_cast<std::size_t>(*size) + 512);
        ok = CompressFileToMemory(path, stream, hooks) == CodecResult::Done;
      } catch (const std::exception&) {
        // Met again, with its message, through the temporary file below.
      }
    }
    if (abort_ != 0) return ItemEnd::Stop;
    if (ok) {
      const auto sourceLength = fileSize(path);
      if (!sourceLength) {
        temporaryFailure();
        return ItemEnd::Stop;
      }
      const ItemEnd end = storeSmaller(
          path, name, locator, s1, stream.size(), *sourceLength, ready ? ready->crc : crc.value(),
          [&](Locator& at) { return storeOnDisks([&] { return WriteStoredForm(stream); }, at); });
      if (compress_ == 0) ahead_.reset();  // nothing more is compressed
      return end;
    }
  }

  const std::string compressed = temporaryName("PAVEK");
  crc = Crc32();
  const bool ok = !compressed.empty() && compressInto(path, compressed, hooks);
  if (abort_ != 0) {
    if (!compressed.empty()) deleteFile(compressed);
    return ItemEnd::Stop;
  }
  const auto compressedLength = ok ? fileSize(compressed) : std::nullopt;
  const auto sourceLength = fileSize(path);
  if (!compressedLength || !sourceLength) {
    temporaryFailure();
    if (!compressed.empty()) deleteFile(compressed);
    return ItemEnd::Stop;
  }
  const ItemEnd result =
      storeSmaller(path, name, locator, s1, *compressedLength, *sourceLength, crc.value(),
                   [&](Locator& at) { return storeOnDisks(compressed, at); });
  deleteFile(compressed);
  return result;
}

std::string Archive::plainName(std::string_view name) {
  // A backslash inside a name ("/" in the set's text) would be a separator to a plain reader.
  const bool slash = name.find('/') != std::string_view::npos;
  if (!slash && name.size() <= kMaxEntryName && !shortNames_.taken(name)) {
    shortNames_.note(name);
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

void Archive::compressAhead(const std::vector<std::string>& items, unsigned threads) {
  if (compress_ == 0 || threads < 2 || finished_) return;
  ahead_ = std::make_unique<CompressionAhead>(items, threads, checksums_);
}

AddFileResult Archive::AddFile(std::string_view path) {
  if (finished_) return AddFileResult::Stop;
  lastCause_.clear();
  std::string_view name =
      tree_ != 0 ? path.substr(std::min<std::size_t>(3, path.size())) : DosPath::fileName(path);
  longNameField_.reset();
  const std::string_view plain = name;
  std::optional<AttributeCollector::Plan> plan;
  if (attributes_) {
    if (abort_ != 0) return AddFileResult::Stop;
    plan = attributes_->plan(path, name, tree_ != 0);
    if (plan->what == AttributeCollector::What::Refused) {
      lastCause_ = plan->cause;
      return AddFileResult::NotAccessible;
    }
    if (plan->what == AttributeCollector::What::RowOnly) {
      fileGauge_->setValue(fileGauge_->value() + 1);
      return abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done;
    }
    if (plan->what == AttributeCollector::What::Absent) plan.reset();
  }
  const auto s1 = fileStatus(path);
  if (!s1) return AddFileResult::Stop;
  Locator locator{volumeNumber_, position(), 0, compress_};

  const bool emptyDirectoryItem = !path.empty() && path.back() == '\\';
  const bool directory = (s1->st_mode & FileStatus::kDirectory) != 0;
  if (!emptyDirectoryItem && !directory) {
    // What the format cannot hold faithfully is refused like an unreadable file.
    std::string shortName;
    if (attributes_) {
      shortName = plainName(name);
      name = shortName;
    } else if (name.size() > kMaxEntryName) {
      // A long name rides in the extra string, so it needs one.
      if (!checksums_) return AddFileResult::NotAccessible;
      ExtraFields beside;
      beside.setCrc32(0);
      auto stored = shortNames_.shorten(name, beside);
      if (!stored) return AddFileResult::NotAccessible;
      shortName = std::move(stored->shortName);
      longNameField_ = std::move(stored->fieldValue);
      name = shortName;
    } else {
      shortNames_.note(name);
    }
    const auto size = fileSize(path);
    if (plan && (plan->sparse || (size && *size > kUint32Max))) {
      journal_.fileStarted(name);
      if (const auto end = storeInPieces(path, name, *s1, plan->row)) {
        if (*end == ItemEnd::Stop) return AddFileResult::Stop;
        if (*end == ItemEnd::NotAccessible) return AddFileResult::NotAccessible;
        updateDiskGauge();
        fileGauge_->setValue(fileGauge_->value() + 1);
        window_->blankLine(1);
        return abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done;
      }
    }
    if (size && *size > kUint32Max) {
      lastCause_ = "il fait " + std::to_string(*size) + " octets, 4 Gio ou plus";
      return AddFileResult::NotAccessible;
    }
    window_->setEntry(path);
    sourceCurrent_ = size.value_or(0);

    journal_.fileStarted(name);
    // A file written to while it was read is read once more; changed again, it is kept as
    // read, and told.
    ItemEnd result = ItemEnd::Changed;
    FileStatus status = *s1;
    for (int reading = 0; result == ItemEnd::Changed; ++reading) {
      lastReading_ = reading > 0;
      if (lastReading_) {
        const auto again = fileStatus(path);
        if (!again) return AddFileResult::Stop;
        status = *again;
        locator = {volumeNumber_, position(), 0, compress_};
      }
      readFrom_ = SourceSnapshot::of(path);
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
    if (result == ItemEnd::Stop) return AddFileResult::Stop;
    if (result == ItemEnd::NotAccessible) return AddFileResult::NotAccessible;
    if (result == ItemEnd::Done && plan) attributes_->fileStored(plan->row, entryCount_ - 1);
    if (result == ItemEnd::Done && tree_ == 0) sameNames_.meet(plain);
  }

  updateDiskGauge();
  fileGauge_->setValue(fileGauge_->value() + 1);
  sourceDone_ += sourceCurrent_;
  sourceCurrent_ = 0;
  window_->setBytes(sourceDone_, sourceTotal_);
  window_->blankLine(1);
  return abort_ != 0 ? AddFileResult::Stop : AddFileResult::Done;
}

std::optional<Archive::ItemEnd> Archive::storeInPieces(std::string_view path, std::string_view name,
                                                       const FileStatus& s1, AttributeRow row) {
  const auto host = DosPath::toHost(path);
  if (!host) return ItemEnd::NotAccessible;
  const int fd = ::open(host->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ItemEnd::NotAccessible;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::vector<AttributeRow::Run> runs =
      DataRuns::find(fd, row.size).value_or(std::vector<AttributeRow::Run>{{0, row.size}});
  const bool holes = DataRuns::stored(runs) < row.size;
  if (!holes) runs = {{0, row.size}};
  const std::uint64_t total = DataRuns::stored(runs);
  if (!holes && total <= kUint32Max) return std::nullopt;

  std::vector<std::uint32_t> entries;
  const std::string plain(name);
  for (std::uint64_t from = 0; from < total || entries.empty(); from += DataRuns::kPiece) {
    const std::uint64_t n = std::min<std::uint64_t>(DataRuns::kPiece, total - from);
    std::string pieceName = plain;
    if (from != 0) {
      longNameField_.reset();
      pieceName = plainName(plain + "." + std::to_string(entries.size() + 1));
    }
    Locator locator{volumeNumber_, position(), 0, 0};
    Crc32 crc;
    const auto write = [&] {
      scrambler_.resetKey();
      writeFailed_ = false;
      estimateValid_ = false;
      StoredForm form;
      form.opened = true;
      if (abort_ != 0) return form;
      std::uint64_t at = from;
      return writeStoredBytes(
          form, n,
          [&](std::uint8_t* to, std::size_t m) {
            const std::size_t got = DataRuns::read(fd, runs, at, to, m);
            at += got;
            return got;
          },
          false, checksums_ ? &crc : nullptr);
    };
    const StoredForm form = storeOnDisks(write, locator);
    if (!form.complete) return cutShort();
    locator.storedLength = form.length;
    FileStatus status = s1;
    status.st_size = static_cast<std::int32_t>(form.length);
    if (!AddCatalogueEntry(pieceName, locator, status, crc.value())) {
      temporaryFailure();
      return ItemEnd::Stop;
    }
    entries.push_back(entryCount_ - 1);
  }
  if (holes) row.runs = std::move(runs);
  row.pieces.assign(entries.begin() + 1, entries.end());
  attributes_->fileStored(std::move(row), entries.front());
  return ItemEnd::Done;
}

void Archive::writeAttributeRecord() {
  const std::vector<std::uint8_t> table = attributes_->table().pack();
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
    // A set that could not be finished keeps its work file, so it can still be.
    if (*finished_) journal_.finished();
    if (!*finished_ && finishRefused_) {
      ui_.notify({NoticeKind::SetNotFinished});
      ui_.messageBox(
          "Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a "
          "été refusé. Les fichiers déjà écrits pourront être sauvés au prochain démarrage, "
          "ou par pavek-cli recover.",
          "Erreur !!!", Buttons::Ok, Icon::Warning);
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
  catalogue_.close();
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
