#include "engine/desarchive.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "codec/codec_error.h"
#include "codec/huffman_codec.h"
#include "engine/engine_prompts.h"
#include "engine/restore_name.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

constexpr std::size_t kStreamBuffer = 256 * 1024;
// Compressed forms up to this size are expanded from memory instead of a temporary file.
constexpr std::uint32_t kExpandInMemoryUpTo = 4 << 20;
constexpr std::string_view kOpenFilter = "ARCHIVE|*.001;*.002|TOUT|*.*";

// The value of the digits a text begins with (0 when it begins with none), saturating so that
// a long run of digits cannot overflow.
unsigned leadingNumber(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 100000u);
  }
  return value;
}

// "pak.001" -> extension "001"; empty when the name has no full stop.
std::string_view extensionOf(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot + 1);
}

bool isCandidate(const DirEntry& entry) {
  if ((entry.attributes & attr::kDirectory) != 0) return false;
  const std::string_view ext = extensionOf(entry.name);
  return ext.size() == 3 && leadingNumber(ext) != 0;
}

// The file name of a chosen path, DOS or host.
std::string_view baseName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

int percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) whole = 1;
  return static_cast<int>(std::min<std::uint64_t>(part * 100 / whole, 100));
}

// The components of a relative entry name, empty ones and "." left out.
std::vector<std::string> componentsOf(std::string_view relative) {
  std::vector<std::string> parts;
  while (!relative.empty()) {
    const std::size_t cut = relative.find('\\');
    const std::string_view part = relative.substr(0, cut);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    relative = cut == std::string_view::npos ? std::string_view{} : relative.substr(cut + 1);
  }
  return parts;
}

// Errors of a write that found no room or no medium, as opposed to a damaged stream.
bool noRoomLeft(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
}

}  // namespace

Desarchive::Desarchive(UiServices& ui, char driveLetter) : ui_(ui) {
  ignoreFileSizeSignal();
  scrambler_.resetKey();
  position_ = 0;
  restored_ = 0;
  window_ = ui_.makeProgressWindow(&abort_);
  overallGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 90, 232, 17, 2);
  volumeGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 70, 232, 17, 2);

  OpenResult answer = OpenResult::NoSet;
  do {
    answer = OpenSet(driveLetter);
  } while (answer == OpenResult::NoSet);
  gaveUp_ = answer == OpenResult::Cancelled;
  openResult_ = answer;
  refused = answer == OpenResult::Opened ? 0 : 1;

  for (Gauge* gauge : {overallGauge_, volumeGauge_}) {
    gauge->setRange(0, 100);
    gauge->setLed(4, 80);
    gauge->setValue(0);
  }
  volumeGauge_->setCaption("Disk");
  overallGauge_->setCaption("Restore");
}

Desarchive::~Desarchive() {
  closeVolume();
  catalogue_.close();
  if (!cataloguePath_.empty()) deleteFile(cataloguePath_);
  window_.reset();
}

OpenResult Desarchive::OpenSet(char driveLetter) {
  driveLetter_ = DosPath::toLower(std::string_view(&driveLetter, 1))[0];
  DriveTable::release(driveLetter_);
  ui_.requestDisk("Veuillez insérer le dernier disk du backup.", UiServices::kLastDisk,
                  driveLetter_, Buttons::Ok);
  ui_.pumpMessages();
  DriveTable::resolve(driveLetter_, {DiskWanted::kLastDisk, false, {}, true});

  std::vector<DirEntry> entries;
  std::string candidate;
  int candidates = 0;
  const std::string root = std::string(1, driveLetter_) + ":\\";
  if (listDirectory(root + "*.*", attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive,
                    entries)) {
    for (const auto& entry : entries) {
      if (!isCandidate(entry)) continue;
      candidate = root + entry.name;
      if (++candidates == 2) break;
    }
  }

  std::string taken;
  const bool automatic = candidates == 1 && !dialogFromNowOn_;
  if (automatic) {
    taken = candidate;
  } else {
    auto chosen = ui_.openFileDialog(kOpenFilter);
    if (!chosen) return OpenResult::Cancelled;
    taken = std::move(*chosen);
  }

  // A disk whose one candidate is damaged must not keep the user from choosing another file.
  auto notReadable = [&] {
    if (automatic) dialogFromNowOn_ = true;
    ui_.messageBox("Le fichier " + taken + " n'est pas un backup lisible.", "ERREUR", Buttons::Ok,
                   Icon::Warning);
    ui_.pumpMessages();
    return OpenResult::NoSet;
  };

  closeVolume();
  FileHandle file = FileHandle::open(taken, "rb");
  if (!file) return notReadable();
  file.setBuffer(kStreamBuffer);
  const auto end = findCatalogue(file.get());
  if (!end) return notReadable();
  std::string code;
  if (!end->codeCheck.empty()) {
    code = EnginePrompts::askCode(ui_, EnginePrompts::kReaderCodeChars);
    if (!Scrambler::codeMatches(end->codeCheck, code)) {
      ui_.messageBox("Code invalide ... ", "Requete", Buttons::Ok, Icon::None);
      return OpenResult::CodeRefused;
    }
  }
  const std::string_view name = baseName(taken);
  const std::size_t dot = name.rfind('.');
  const unsigned number = leadingNumber(extensionOf(name));
  if (dot == std::string_view::npos || number == 0 || number > kMaxVolume ||
      end->catalogue.volume > number) {
    return notReadable();
  }
  scrambler_ = Scrambler(std::move(code));

  volume_ = std::move(file);
  readAt_.reset();  // finding the end record moved about in it
  setIdentifier_ = end->setIdentifier;
  volumeLength_ = end->fileLength;
  position_ = 0;
  entryCount_ = end->entryCount;
  countedEntries_ = end->entryCount;
  origin_ = end->origin;
  archiveName_ = std::string(name.substr(0, dot));
  volumeNumber_ = static_cast<std::uint16_t>(number);
  lastVolume_ = volumeNumber_;

  entriesRead_ = 0;
  cataloguePath_ = temporaryName("PAVEK");
  if (cataloguePath_.empty()) {
    EnginePrompts::temporaryFileFailure(ui_);
    return OpenResult::Cancelled;
  }
  Target catalogue;
  catalogue.file = cataloguePath_;
  catalogue.catalogue = true;
  catalogue.crc = end->extra.crc32();
  const ExtractResult extracted = restore(end->catalogue, catalogue);
  if (extracted == ExtractResult::Done) catalogue_ = FileHandle::open(cataloguePath_, "rb");
  if (!catalogue_) {
    deleteFile(cataloguePath_);
    cataloguePath_.clear();
    // Cancel at the request for an earlier disk gives up opening as Cancel in the file choice.
    if (extracted == ExtractResult::Stopped) return OpenResult::Cancelled;
    if (automatic) dialogFromNowOn_ = true;
    return OpenResult::NoSet;
  }
  catalogueStatus_ = fileStatus(catalogue_.get()).value_or(FileStatus{});
  // The count comes from the disk: never more entries than the catalogue can hold.
  const std::uint64_t least = origin_ == 'A' ? kMinEntryA : kMinEntryP;
  const std::uint64_t size = catalogue_.length().value_or(0);
  entryCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(entryCount_, size / least));
  return OpenResult::Opened;
}

bool Desarchive::OpenVolumeForReading() {
  closeVolume();
  const auto path = volumeName(driveLetter_, archiveName_, volumeNumber_);
  if (!path) return false;
  volume_ = FileHandle::open(*path, "rb");
  position_ = 0;
  if (!volume_) return false;
  volume_.setBuffer(kStreamBuffer);
  volumeLength_ = volume_.length().value_or(0);
  std::uint8_t id[kSetIdentifierSize];
  if (volume_.read(id, sizeof id) == sizeof id && unpackU16(id) == setIdentifier_) {
    readAt_ = kSetIdentifierSize;
    return true;
  }
  closeVolume();
  return false;
}

void Desarchive::closeVolume() {
  volume_.close();
  readAt_.reset();
}

std::uint32_t Desarchive::EntryCount() const {
  return catalogue_ ? entryCount_ : 0;
}

std::uint64_t Desarchive::CatalogueLeftover() const {
  if (!catalogue_) return 0;
  const auto here = catalogue_.position();
  const auto size = fileSize(cataloguePath_);
  return here && size && *size > *here ? *size - *here : 0;
}

bool Desarchive::ReadNextEntry(CatalogueEntry& entry) {
  if (!catalogue_ || entriesRead_ >= EntryCount()) return false;
  if (!readEntry(catalogue_.get(), origin_, catalogueStatus_, entry)) return false;
  ++entriesRead_;
  entry.name = RestoreName::toUtf8(entry.name);
  return true;
}

bool Desarchive::ReadNextEntry(Locator& locator, std::string& name, FileStatus& status) {
  CatalogueEntry entry;
  if (!ReadNextEntry(entry)) return false;
  locator = entry.locator;
  name = std::move(entry.name);
  status = entry.status;
  return true;
}

void Desarchive::ShowProgress() {
  // The destination and the directories known from an earlier restore may have changed since.
  knownDirectories_.clear();
  rootDos_.clear();
  rootHost_.clear();
  if (!onScreen_) {
    window_->create();
    onScreen_ = true;
  }
  window_->setLine(2, 10, 10, "Restauration en cours ...");
  window_->show();
  window_->repaintNow();
  window_->bringToTop();
}

void Desarchive::HideProgress() {
  if (onScreen_) window_->hide();
}

void Desarchive::notCreatable() {
  failure_ = EntryFailure::NotCreatable;
  ui_.messageBox("Impossible d'ouvrir la destination.", "ERREUR", Buttons::Ok, Icon::None);
  ui_.pumpMessages();
}

void Desarchive::writeFailed(std::string_view shownName) {
  failure_ = EntryFailure::WriteFailed;
  ui_.messageBox("Erreur d'écriture du fichier " + std::string(shownName) + ".", "ERREUR",
                 Buttons::Ok, Icon::Warning);
  ui_.pumpMessages();
}

void Desarchive::temporaryFull() {
  failure_ = EntryFailure::TemporaryFull;
  EnginePrompts::temporaryFileFailure(ui_);
  ui_.pumpMessages();
}

void Desarchive::damaged(std::string_view shownName, bool catalogue) {
  failure_ = EntryFailure::Damaged;
  if (catalogue) {
    ui_.messageBox("Le catalogue du backup est endommagé.", "ERREUR", Buttons::Ok, Icon::Warning);
  } else {
    ui_.messageBox(
        "Le fichier " + std::string(shownName) + " est endommagé, il n'est pas restauré.", "ERREUR",
        Buttons::Ok, Icon::Warning);
  }
  ui_.pumpMessages();
}

void Desarchive::unknownMethod(std::string_view shownName, bool catalogue) {
  if (catalogue) {
    damaged(shownName, true);
    return;
  }
  failure_ = EntryFailure::UnknownMethod;
  ui_.messageBox("Le fichier " + std::string(shownName) +
                     " est enregistré d'une façon inconnue, il n'est pas restauré.",
                 "ERREUR", Buttons::Ok, Icon::Warning);
  ui_.pumpMessages();
}

std::optional<std::string> Desarchive::destinationRoot(std::string_view destinationDirectory) {
  if (destinationDirectory != rootDos_ || rootHost_.empty()) {
    // The destination exists: it is matched back ignoring case. What lies below it is
    // created with the exact names of the entry.
    std::string_view dos = destinationDirectory;
    while (dos.size() > 3 && dos.back() == '\\') dos.remove_suffix(1);
    auto host = DosPath::toHost(dos);
    if (!host) return std::nullopt;
    while (host->size() > 1 && host->back() == '/') host->pop_back();
    rootDos_ = std::string(destinationDirectory);
    rootHost_ = std::move(*host);
  }
  return rootHost_;
}

bool Desarchive::passesThroughLink(const std::string& root, const std::vector<std::string>& parts,
                                   std::size_t count) {
  std::string path = root;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    const std::string& part = parts[i];
    path += path == "/" ? part : "/" + part;
    if (knownDirectories_.count(path) != 0) continue;
    const auto info = entryInfo(path);
    if (!info) return false;  // nothing below a missing entry can exist
    if (info->link) return true;
    if (info->directory) knownDirectories_.insert(path);
  }
  return false;
}

void Desarchive::makeDirectories(const std::string& root, const std::vector<std::string>& parts,
                                 std::size_t count) {
  std::string path = root;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    path += path == "/" ? parts[i] : "/" + parts[i];
    if (knownDirectories_.count(path) != 0) continue;
    if (ensureDirectory(path)) knownDirectories_.insert(path);
  }
}

ExtractResult Desarchive::ExtractEntry(const Locator& locator, std::string_view name,
                                       std::string_view destinationDirectory, int tree,
                                       const FileStatus* status, const ExtraFields* extra) {
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  if (abortSet()) return stopped();
  if (!catalogue_) return ExtractResult::NotCreatable;  // no set open, or its code was refused
  const std::string shown = RestoreName::toUtf8(name);
  showEntry(shown);

  const std::string_view relative =
      tree != 0 ? std::string_view(shown) : RestoreName::fileName(shown);
  // Nothing is ever written outside the destination directory.
  const auto root = destinationRoot(destinationDirectory);
  const std::vector<std::string> parts = componentsOf(relative);
  // A name without a file part (a directory entry) writes no file.
  const bool hasFile = !relative.empty() && relative.back() != '\\' && !parts.empty();
  // The file itself is looked at when it is replaced: a link there is never written through.
  if (!root || !RestoreName::staysInside(relative) ||
      passesThroughLink(*root, parts, hasFile ? parts.size() - 1 : parts.size())) {
    notCreatable();
    return ExtractResult::NotCreatable;
  }
  Target target;
  target.shownName = shown;
  target.status = status;
  target.root = *root;
  target.parts = parts;
  target.directories = tree != 0 ? (hasFile ? parts.size() - 1 : parts.size()) : 0;
  if (hasFile) {
    target.file = *root;
    for (const auto& part : parts) target.file += target.file == "/" ? part : "/" + part;
    // Kept before any disk is asked for.
    if (options_.keepExisting && entryInfo(target.file)) return ExtractResult::KeptExisting;
  }
  if (extra != nullptr) target.crc = extra->crc32();
  const ExtractResult result = restore(locator, target);
  if (result == ExtractResult::Done && hasFile && options_.times && status != nullptr &&
      origin_ == 'P') {
    setModificationTime(target.file, status->st_mtime32);
  }
  return result;
}

ExtractResult Desarchive::TestEntry(const Locator& locator, std::string_view name,
                                    const FileStatus* status, const ExtraFields* extra) {
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  if (abortSet()) return stopped();
  if (!catalogue_) return ExtractResult::NotCreatable;
  const std::string shown = RestoreName::toUtf8(name);
  showEntry(shown);
  Target target;
  target.shownName = shown;
  target.status = status;
  target.testOnly = true;
  target.hasData = !shown.empty() && shown.back() != '\\';
  if (extra != nullptr) target.crc = extra->crc32();
  return restore(locator, target);
}

void Desarchive::showEntry(const std::string& shown) {
  window_->setLine(3, 17, 44, RestoreName::fileName(shown));
  if (onScreen_) {
    window_->show();
    window_->repaintNow();
  }
}

ExtractResult Desarchive::stopped() {
  failure_ = EntryFailure::Stopped;
  return ExtractResult::Stopped;
}

bool Desarchive::volumeExists(std::uint32_t number) const {
  return number >= 1 && number <= lastVolume_ && number <= static_cast<std::uint32_t>(kMaxVolume);
}

bool Desarchive::insertVolume(std::uint16_t number, bool stopOnAbort) {
  if (volume_ && volumeNumber_ == number) return true;
  closeVolume();
  volumeNumber_ = number;
  window_->setDisk(number);
  const auto path = volumeName(driveLetter_, archiveName_, number);
  const std::string fileName(path ? DosPath::fileName(*path) : std::string_view{});
  for (;;) {
    DriveTable::release(driveLetter_);
    const Answer answer = ui_.requestDisk(EnginePrompts::diskRequest(number), number, driveLetter_,
                                          Buttons::OkCancel);
    ui_.pumpMessages();
    DriveTable::resolve(driveLetter_, {number, false, fileName, true});
    if (answer == Answer::Cancel || (stopOnAbort && abortSet())) return false;
    if (OpenVolumeForReading()) return true;
  }
}

void Desarchive::updateGauges() {
  const int overall = percent(restored_, total_);
  const int volume = percent(position_, volumeLength_);
  if (overall == overallShown_ && volume == volumeShown_) return;
  overallShown_ = overall;
  volumeShown_ = volume;
  window_->setBytes(restored_, total_);
  overallGauge_->setValue(overall);
  volumeGauge_->setValue(volume);
  window_->repaintNow();
}

Desarchive::Copy Desarchive::readPieces(std::uint32_t& remaining, std::uint8_t* into,
                                        std::size_t capacity, std::size_t& filled, bool keep) {
  filled = 0;
  while (remaining > 0) {
    const std::size_t want = std::min<std::size_t>(remaining, kBlockSize);
    if (capacity - filled < want) break;
    if (abortSet()) return Copy::Stopped;
    ui_.pumpMessages();
    std::uint8_t* const piece = into + filled;
    std::size_t got = volume_.read(piece, want);
    if (readAt_) *readAt_ += got;
    if (got < want) readAt_.reset();  // wherever a short read leaves the stream
    while (got < want) {
      // The volume has ended. The writer never splits a block, so in a set of its own a
      // volume that ends inside one was cut short.
      if (volume_.failed() || (origin_ == 'P' && got != 0)) return Copy::Damaged;
      const std::uint32_t next = static_cast<std::uint32_t>(volumeNumber_) + 1;
      if (!volumeExists(next)) return Copy::Damaged;
      if (!insertVolume(static_cast<std::uint16_t>(next), true)) return Copy::Stopped;
      const std::size_t asked = want - got;
      const std::size_t more = volume_.read(piece + got, asked);
      got += more;
      if (more == asked) {
        readAt_ = kSetIdentifierSize + more;
      } else {
        readAt_.reset();
      }
    }
    position_ += want;
    restored_ += want;
    if (keep && !scrambler_.empty()) scrambler_.unscramble(piece, want);
    filled += want;
    remaining -= static_cast<std::uint32_t>(want);
    updateGauges();
  }
  return Copy::Done;
}

Desarchive::Copy Desarchive::copyStoredForm(const Locator& locator, FileHandle* output,
                                            std::uint8_t* memory, Crc32* crc) {
  std::uint32_t remaining = locator.storedLength;
  std::size_t filled = 0;
  // Into memory, each piece is read in its place.
  if (memory != nullptr && crc == nullptr) {
    return readPieces(remaining, memory, remaining, filled, true);
  }
  std::array<std::uint8_t, kBlockSize> buffer{};
  while (remaining > 0) {
    std::uint8_t* const piece =
        memory != nullptr ? memory + (locator.storedLength - remaining) : buffer.data();
    const Copy copy = readPieces(remaining, piece, buffer.size(), filled,
                                 output != nullptr || memory != nullptr || crc != nullptr);
    if (copy != Copy::Done) return copy;
    if (crc != nullptr) crc->update(piece, filled);
    errno = 0;
    if (output != nullptr && output->write(piece, filled) != filled) {
      return Copy::WriteFailed;
    }
  }
  return Copy::Done;
}

bool Desarchive::lengthMatches(const Target& target, std::uint64_t length) const {
  // Sets of origin 'P' carry the source's length in each entry's status.
  if (target.status == nullptr || origin_ != 'P') return true;
  return static_cast<std::uint32_t>(target.status->st_size) == length;
}

ExtractResult Desarchive::restore(const Locator& locator, const Target& target) {
  const bool writesFile = !target.file.empty() || target.catalogue;
  const bool hasData = writesFile || (target.testOnly && target.hasData);
  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  const bool compressed = locator.method == static_cast<std::uint8_t>(Method::Compressed);
  // A stored form of a method this reader does not know touches nothing.
  if (hasData && !raw && !compressed) {
    unknownMethod(target.shownName, target.catalogue);
    return ExtractResult::NotCreatable;
  }
  if (!volumeExists(locator.volume)) {
    damaged(target.shownName, target.catalogue);
    return ExtractResult::NotCreatable;
  }
  if (!insertVolume(locator.volume)) return stopped();
  if (abortSet()) return stopped();
  // An offset beyond the volume's end means the volume lost its tail; at the end is the
  // ordinary case of a first block that went to the next disk.
  if (locator.offset < kSetIdentifierSize || locator.offset > volumeLength_ ||
      (readAt_ != locator.offset && !volume_.seek(locator.offset))) {
    readAt_.reset();
    damaged(target.shownName, target.catalogue);
    return ExtractResult::NotCreatable;
  }
  position_ = locator.offset;
  readAt_ = locator.offset;
  makeDirectories(target.root, target.parts, target.directories);
  if (!hasData) return ExtractResult::Done;

  // The file that will take the destination's place is written beside it and put in its place
  // only once it is whole and checked, so that a failed restore leaves the old file as it was.
  // A new file gets its permissions less the umask; one that replaces a file keeps that
  // file's, with the write bit the status asks for.
  std::optional<EntryInfo> existing;
  unsigned permissions = 0666;
  if (!target.file.empty()) {
    existing = entryInfo(target.file);
    if (existing && (!existing->regular || !isWritable(target.file))) {
      notCreatable();
      return ExtractResult::NotCreatable;
    }
    if (existing) permissions = existing->permissions;
    if (target.status != nullptr) {
      if ((target.status->st_mode & FileStatus::kWritable) != 0) {
        permissions |= 0200;
      } else {
        permissions &= ~0222u;
      }
    }
  }
  auto discard = [](const std::string& path) {
    if (!path.empty()) deleteFile(path);
  };
  auto createFinal = [&]() -> FileHandle {
    if (target.catalogue) return FileHandle::open(target.file, "wb");
    FileHandle handle =
        FileHandle::createUnnamedBeside(target.file, permissions, existing.has_value());
    if (handle && existing) handle.setOwner(existing->owner, existing->group);
    return handle;
  };

  window_->setLine(1, 14, 28, "Restoration  ...");
  window_->repaintNow();

  // Raw: the stored form is the file. Compressed: a small form is read into memory and
  // expanded from there, a larger one is expanded as it is read. The file beside the
  // destination is made at once, so that a destination that cannot be created is told before
  // anything is read, and it is written through its handle to the end.
  bool inMemory = compressed && locator.storedLength <= kExpandInMemoryUpTo;
  // Left uninitialised: every byte is read into it.
  std::unique_ptr<std::uint8_t[]> stream;
  if (inMemory) {
    stream.reset(new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(locator.storedLength, 1)]);
    inMemory = stream != nullptr;
  }
  const std::span<const std::uint8_t> inMemoryStream(stream.get(),
                                                     inMemory ? locator.storedLength : 0);
  FileHandle final;  // what takes the destination's place, or the catalogue work file
  if (writesFile) {
    final = createFinal();
    if (!final && target.directories > 0) {
      knownDirectories_.clear();  // a directory made earlier may have been removed since
      makeDirectories(target.root, target.parts, target.directories);
      final = createFinal();
    }
    if (!final) {
      notCreatable();
      return ExtractResult::NotCreatable;
    }
  }
  // A test expands aside, in the temporary directory, one entry at a time.
  std::string aside;
  FileHandle asideFile;
  if (compressed && !writesFile) {
    aside = temporaryName("PAVEK");
    if (!aside.empty()) asideFile = FileHandle::open(aside, "wb");
    if (!asideFile) {
      discard(aside);
      temporaryFull();
      return ExtractResult::NotCreatable;
    }
  }
  auto copyFailed = [&](Copy copy) {
    final.discard();
    asideFile.close();
    discard(aside);
    switch (copy) {
      case Copy::Stopped:
        return stopped();
      case Copy::Damaged:
        damaged(target.shownName, target.catalogue);
        break;
      case Copy::WriteFailed:
        writeFailed(target.shownName);
        break;
      case Copy::Done:
        break;
    }
    return ExtractResult::NotCreatable;
  };

  std::uint64_t length = locator.storedLength;
  if (!compressed || inMemory) {
    if (raw && final) final.setBuffer(kStreamBuffer);
    // A raw form's checksum is taken as it is copied, a compressed one's as it is expanded.
    Crc32 crcOfCopy;
    const bool checkCopy = raw && target.crc.has_value();
    Copy copy = copyStoredForm(locator, raw && final ? &final : nullptr,
                               inMemory ? stream.get() : nullptr, checkCopy ? &crcOfCopy : nullptr);
    if (raw && final && !final.flush() && copy == Copy::Done) copy = Copy::WriteFailed;
    if (copy == Copy::Done && checkCopy && crcOfCopy.value() != *target.crc) copy = Copy::Damaged;
    window_->blankLine(1);
    window_->repaintNow();
    if (copy != Copy::Done) return copyFailed(copy);
  }
  if (compressed) {
    window_->setLine(1, 14, 28, "Décompression  ...");
    window_->repaintNow();
    enum class Expansion { Done, Damaged, WriteFailed, TemporaryFull } expansion = Expansion::Done;
    Copy copy = Copy::Done;
    Crc32 crcOfExpansion;
    std::FILE* const into = writesFile ? final.get() : asideFile.get();
    try {
      errno = 0;
      // The codec never stops of itself: a stop is seen between the pieces it is given, or
      // for a form in memory after the entry.
      CodecHooks hooks{.pump = [this] { ui_.pumpMessages(); }};
      if (target.crc) {
        hooks.bytes = [&crcOfExpansion](std::span<const std::uint8_t> bytes) {
          crcOfExpansion.update(bytes);
        };
      }
      if (inMemory) {
        ExpandMemoryToStream(inMemoryStream, into, hooks);
      } else {
        std::uint32_t remaining = locator.storedLength;
        const ByteSource source = [&](std::uint8_t* block, std::size_t capacity) {
          std::size_t filled = 0;
          if (copy == Copy::Done) copy = readPieces(remaining, block, capacity, filled, true);
          return copy == Copy::Done ? filled : 0;
        };
        ExpandSourceToStream(source, locator.storedLength, into, hooks);
        // What follows the end of the stream is read as well, as a copy would.
        std::array<std::uint8_t, kBlockSize> rest{};
        std::size_t filled = 0;
        while (copy == Copy::Done && remaining > 0) {
          copy = readPieces(remaining, rest.data(), rest.size(), filled, false);
        }
      }
    } catch (const std::exception&) {
      if (noRoomLeft(errno)) {
        expansion = writesFile ? Expansion::WriteFailed : Expansion::TemporaryFull;
      } else {
        expansion = Expansion::Damaged;
      }
    }
    // A form that could not be read is told as such, whatever the codec made of it.
    if (copy != Copy::Done) return copyFailed(copy);
    if (target.crc && expansion == Expansion::Done && crcOfExpansion.value() != *target.crc) {
      expansion = Expansion::Damaged;
    }
    if (expansion == Expansion::Done) {
      length = (writesFile ? final.length() : asideFile.length()).value_or(0);
    }
    asideFile.close();
    discard(aside);
    window_->blankLine(1);
    window_->repaintNow();
    if (expansion != Expansion::Done) {
      final.discard();
      if (expansion == Expansion::Damaged) {
        damaged(target.shownName, target.catalogue);
      } else if (expansion == Expansion::TemporaryFull) {
        temporaryFull();
      } else {
        writeFailed(target.shownName);
      }
      return ExtractResult::NotCreatable;
    }
  }

  if (!lengthMatches(target, length)) {
    final.discard();
    damaged(target.shownName, target.catalogue);
    return ExtractResult::NotCreatable;
  }
  if (target.testOnly) return ExtractResult::Done;
  if (target.catalogue ? !final.close() : !final.placeAt(target.file)) {
    if (target.catalogue) discard(target.file);
    writeFailed(target.shownName);
    return ExtractResult::NotCreatable;
  }
  return ExtractResult::Done;
}

}  // namespace pavek
