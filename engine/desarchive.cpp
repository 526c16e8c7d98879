#include "engine/desarchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "codec/codec_error.h"
#include "codec/huffman_codec.h"
#include "engine/engine_prompts.h"
#include "engine/entry_failure_report.h"
#include "engine/expansion_as_read.h"
#include "engine/restore_name.h"
#include "platform/dos_path.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

constexpr std::size_t kStreamBuffer = 256 * 1024;

int percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) whole = 1;
  return static_cast<int>(std::min<std::uint64_t>(part * 100 / whole, 100));
}

void deleteIfNamed(const std::string& path) {
  if (!path.empty()) deleteFile(path);
}

}  // namespace

Desarchive::Desarchive(UiServices& ui, char driveLetter)
    : ui_(ui),
      finder_(ui),
      volumes_(ui, abort_, scrambler_, [this](std::size_t bytes) { pieceRead(bytes); }) {
  ignoreFileSizeSignal();
  scrambler_.resetKey();
  restored_ = 0;
  window_ = ui_.makeProgressWindow(&abort_);
  overallGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 90, 232, 17, 2);
  volumeGauge_ = window_->addGauge(EnginePrompts::kGaugeId, 20, 70, 232, 17, 2);

  OpenResult answer = OpenResult::NoSet;
  do {
    answer = OpenSet(driveLetter);
  } while (answer == OpenResult::NoSet);
  openResult_ = answer;
  refused = answer == OpenResult::Opened ? 0 : 1;

  for (Gauge* gauge : {overallGauge_, volumeGauge_}) {
    gauge->setRange(0, 100);
    gauge->setLed(4, 80);
    gauge->setValue(0);
  }
  volumeGauge_->setCaption(tx("Disk"));
  overallGauge_->setCaption(tx("Restore"));
}

Desarchive::~Desarchive() {
  volumes_.close();
  catalogue_.close();
  if (!cataloguePath_.empty()) deleteFile(cataloguePath_);
  window_.reset();
}

OpenResult Desarchive::OpenSet(char driveLetter) {
  driveLetter_ = DosPath::toLower(std::string_view(&driveLetter, 1))[0];
  std::string taken;
  LastVolume last;
  if (finder_.choose(driveLetter_, taken, last) == OpenResult::Cancelled) {
    return OpenResult::Cancelled;
  }
  volumes_.close();
  if (const OpenResult found = finder_.read(taken, last); found != OpenResult::Opened) {
    return found;
  }
  scrambler_ = Scrambler(std::move(last.code));
  entryCount_ = last.end.entryCount;
  countedEntries_ = last.end.entryCount;
  origin_ = last.end.origin;
  volumes_.adopt(std::move(last.file), driveLetter_, last.archiveName, last.number,
                 last.end.setIdentifier, last.end.fileLength, last.end.origin);
  starts_.clear();
  starts_.note({last.number, last.end.fileLength - last.end.length});
  starts_.note({last.end.catalogue.volume, last.end.catalogue.offset});
  return extractCatalogue(last);
}

OpenResult Desarchive::extractCatalogue(const LastVolume& last) {
  entriesRead_ = 0;
  cataloguePath_ = temporaryName("PAVEK");
  if (cataloguePath_.empty()) {
    EnginePrompts::temporaryFileFailure(ui_, {});
    return OpenResult::Cancelled;
  }
  Target catalogue;
  catalogue.file = cataloguePath_;
  catalogue.catalogue = true;
  catalogue.crc = last.end.extra.crc32();
  const ExtractResult extracted = restore(last.end.catalogue, catalogue);
  if (extracted == ExtractResult::Done) catalogue_.open(cataloguePath_);
  if (!catalogue_) {
    deleteFile(cataloguePath_);
    cataloguePath_.clear();
    // Cancel at the request for an earlier disk gives up opening as Cancel in the file choice.
    if (extracted == ExtractResult::Stopped) return OpenResult::Cancelled;
    finder_.chooseFromNowOn(last);
    return OpenResult::NoSet;
  }
  // The count comes from the disk: never more entries than the catalogue can hold.
  const std::uint64_t least = origin_ == 'A' ? kMinEntryA : kMinEntryP;
  entryCount_ =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(entryCount_, catalogue_.length() / least));
  return OpenResult::Opened;
}

std::uint32_t Desarchive::EntryCount() const {
  return catalogue_ ? entryCount_ : 0;
}

std::uint64_t Desarchive::CatalogueLeftover() const {
  return catalogue_ ? catalogue_.leftover() : 0;
}

bool Desarchive::ReadNextEntry(CatalogueEntry& entry) {
  if (!catalogue_ || entriesRead_ >= EntryCount()) return false;
  if (!catalogue_.next(origin_, entry)) return false;
  ++entriesRead_;
  starts_.note({entry.locator.volume, entry.locator.offset});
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
  destination_.forget();
  if (!onScreen_) {
    window_->create();
    onScreen_ = true;
  }
  window_->setLine(2, 10, 10, tx("Restauration en cours ..."));
  window_->show();
  window_->repaintNow();
  window_->bringToTop();
}

void Desarchive::HideProgress() {
  if (onScreen_) window_->hide();
}

ExtractResult Desarchive::stopped() {
  failure_ = EntryFailure::Stopped;
  return ExtractResult::Stopped;
}

ExtractResult Desarchive::fail(EntryFailure failure, const Target& target) {
  if (failure == EntryFailure::Stopped) return stopped();
  // The catalogue is damaged, however it cannot be read.
  if (target.catalogue && failure == EntryFailure::UnknownMethod) failure = EntryFailure::Damaged;
  failure_ = failure;
  tellEntryFailure(
      ui_, failure, target.shownName, target.catalogue, noticeVolume_,
      failure == EntryFailure::WriteFailed || failure == EntryFailure::NotCreatable ? writeErrno_
                                                                                    : 0,
      failure == EntryFailure::NotCreatable && writeErrno_ == ELOOP ? linkMet_ : std::string());
  return ExtractResult::NotCreatable;
}

ExtractResult Desarchive::ExtractEntry(const Locator& locator, std::string_view name,
                                       std::string_view destinationDirectory, int tree,
                                       const FileStatus* status, const ExtraFields* extra) {
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  noticeVolume_ = 0;
  writeErrno_ = 0;
  linkMet_.clear();
  if (abortSet()) return stopped();
  if (!catalogue_) return ExtractResult::NotCreatable;  // no set open, or its code was refused
  Target target;
  target.shownName = RestoreName::toUtf8(name);
  target.status = status;
  showEntry(target.shownName);
  if (namesNoFile(locator, target.shownName)) return fail(EntryFailure::NoFileName, target);

  const std::string_view relative =
      tree != 0 ? std::string_view(target.shownName) : RestoreName::fileName(target.shownName);
  // Nothing is ever written outside the destination directory.
  const auto root = destination_.root(destinationDirectory);
  target.parts = RestoreDestination::componentsOf(relative);
  // A name without a file part (a directory entry) writes no file.
  const bool hasFile = !relative.empty() && relative.back() != '\\' && !target.parts.empty();
  const std::size_t directories = hasFile ? target.parts.size() - 1 : target.parts.size();
  // The file itself is looked at when it is replaced: a link there is never written through.
  if (!root || !RestoreName::staysInside(relative)) return fail(EntryFailure::NotCreatable, target);
  if (destination_.passesThroughLink(*root, target.parts, directories, &linkMet_)) {
    writeErrno_ = ELOOP;  // told as the cause: a link is never followed
    return fail(EntryFailure::NotCreatable, target);
  }
  target.root = *root;
  target.directories = tree != 0 ? directories : 0;
  if (hasFile) {
    target.file = *root;
    for (const auto& part : target.parts) target.file += target.file == "/" ? part : "/" + part;
    // Never over a volume of the set being read.
    if (volumes_.holds(target.file)) return fail(EntryFailure::SetVolume, target);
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

ExtractResult Desarchive::ExtractEntryAt(const Locator& locator, std::string_view shownName,
                                         const std::string& hostFile, const FileStatus* status,
                                         const ExtraFields* extra,
                                         const std::function<void(int)>& beforePlacing) {
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  linkMet_.clear();
  if (abortSet()) return stopped();
  if (!catalogue_) return ExtractResult::NotCreatable;
  Target target;
  target.shownName = std::string(shownName);
  target.status = status;
  showEntry(target.shownName);
  const std::size_t cut = hostFile.rfind('/');
  if (cut == std::string::npos || cut + 1 == hostFile.size()) {
    return fail(EntryFailure::NotCreatable, target);
  }
  if (volumes_.holds(hostFile)) return fail(EntryFailure::SetVolume, target);
  if (options_.keepExisting && entryInfo(hostFile)) return ExtractResult::KeptExisting;
  target.root = cut == 0 ? "/" : hostFile.substr(0, cut);
  target.file = hostFile;
  if (extra != nullptr) target.crc = extra->crc32();
  target.beforePlacing = beforePlacing;
  return restore(locator, target);
}

std::optional<ExtractResult> Desarchive::ExtractNewEntry(
    const Locator& locator, std::string_view shownName, int directory, const std::string& name,
    const std::string& hostFile, const FileStatus* status, const ExtraFields* extra,
    const std::function<void(int)>& beforePlacing) {
  // Leaving what is there asks first whether it is there: the general way.
  if (options_.keepExisting || directory < 0 || name.empty()) return std::nullopt;
  // Refused the general way, with its message.
  if (volumes_.namesAVolume(hostFile)) return std::nullopt;
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  if (abortSet()) return stopped();
  if (!catalogue_) return ExtractResult::NotCreatable;
  // A new file gets its permissions less the umask, with the write bit the status asks for.
  unsigned permissions = 0666;
  if (status != nullptr && (status->st_mode & FileStatus::kWritable) == 0) permissions &= ~0222u;
  // Made with its name, never over an entry: one that is there already goes the general way.
  FileHandle made = FileHandle::createNewIn(directory, name, hostFile, permissions);
  if (!made) return std::nullopt;
  Target target;
  target.shownName = std::string(shownName);
  target.status = status;
  showEntry(target.shownName);
  const std::size_t cut = hostFile.rfind('/');
  target.root = cut == 0 || cut == std::string::npos ? "/" : hostFile.substr(0, cut);
  target.file = hostFile;
  target.made = &made;
  target.directory = directory;
  target.leaf = name;
  target.beforePlacing = beforePlacing;
  if (extra != nullptr) target.crc = extra->crc32();
  const ExtractResult result = restore(locator, target);
  // Not taken over by the restore (it ended before): the empty file goes.
  if (made) made.discard();
  return result;
}

std::optional<std::vector<std::uint8_t>> Desarchive::ReadEntryBytes(const CatalogueEntry& entry) {
  scrambler_.resetKey();
  failure_ = EntryFailure::None;
  if (abortSet() || !catalogue_) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  Target target;
  target.shownName = entry.name;
  target.status = &entry.status;
  target.crc = entry.extra.crc32();
  target.memory = &bytes;
  showEntry(target.shownName);
  if (restore(entry.locator, target) != ExtractResult::Done) return std::nullopt;
  return bytes;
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
  if (namesNoFile(locator, shown)) return fail(EntryFailure::NoFileName, target);
  if (extra != nullptr) target.crc = extra->crc32();
  return restore(locator, target);
}

bool Desarchive::namesNoFile(const Locator& locator, std::string_view shown) {
  // A directory entry ends in a backslash and has no data; any other entry is a file.
  const bool directory = !shown.empty() && shown.back() == '\\' && locator.storedLength == 0;
  return !directory && RestoreName::givesNoFileName(shown);
}

void Desarchive::showEntry(const std::string& shown) {
  window_->setLine(3, 17, 44, RestoreName::fileName(shown));
  if (onScreen_) {
    window_->show();
    window_->repaintNow();
  }
}

void Desarchive::pieceRead(std::size_t bytes) {
  restored_ += bytes;
  updateGauges();
}

void Desarchive::updateGauges() {
  const int overall = percent(restored_, total_);
  const int volume = percent(volumes_.position(), volumes_.length());
  if (overall == overallShown_ && volume == volumeShown_) return;
  overallShown_ = overall;
  volumeShown_ = volume;
  window_->setBytes(restored_, total_);
  overallGauge_->setValue(overall);
  volumeGauge_->setValue(volume);
  window_->repaintNow();
}

EntryFailure Desarchive::copyStoredForm(const Locator& locator, FileHandle* output,
                                        std::uint8_t* memory, Crc32* crc) {
  std::uint32_t remaining = locator.storedLength;
  std::size_t filled = 0;
  // Into memory, each piece is read in its place.
  if (memory != nullptr && crc == nullptr) {
    return volumes_.readPieces(remaining, memory, remaining, filled, true);
  }
  std::array<std::uint8_t, kBlockSize> buffer{};
  while (remaining > 0) {
    std::uint8_t* const piece =
        memory != nullptr ? memory + (locator.storedLength - remaining) : buffer.data();
    const EntryFailure copy =
        volumes_.readPieces(remaining, piece, buffer.size(), filled,
                            output != nullptr || memory != nullptr || crc != nullptr);
    if (copy != EntryFailure::None) return copy;
    if (crc != nullptr) crc->update(piece, filled);
    errno = 0;
    if (output != nullptr && output->write(piece, filled) != filled) {
      writeErrno_ = errno;
      return EntryFailure::WriteFailed;
    }
  }
  return EntryFailure::None;
}

bool Desarchive::lengthMatches(const Target& target, std::uint64_t length) const {
  // Sets of origin 'P' carry the source's length in each entry's status.
  if (target.status == nullptr || origin_ != 'P') return true;
  return static_cast<std::uint32_t>(target.status->st_size) == length;
}

void Desarchive::Outputs::discardAll() {
  final.discard();
}

EntryFailure Desarchive::openOutputs(const Target& target, Outputs& out) {
  if (target.made != nullptr) {
    // Made new in its directory: nothing there to look at or to keep.
    window_->setLine(1, 14, 28, tx("Restoration  ..."));
    window_->repaintNow();
    out.final = std::move(*target.made);
    return out.final ? EntryFailure::None : EntryFailure::NotCreatable;
  }
  const bool writesFile = !target.file.empty() || target.catalogue;
  // The file that will take the destination's place is written beside it and put in its place
  // only once it is whole and checked, so that a failed restore leaves the old file as it was.
  // A new file gets its permissions less the umask; one that replaces a file keeps that
  // file's, with the write bit the status asks for.
  std::optional<EntryInfo> existing;
  unsigned permissions = 0666;
  if (!target.file.empty()) {
    existing = entryInfo(target.file);
    if (existing && (!existing->regular || !isWritable(target.file))) {
      if (existing->link) {
        writeErrno_ = ELOOP;
        linkMet_ = target.file;
      }
      return EntryFailure::NotCreatable;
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
  auto createFinal = [&]() -> FileHandle {
    if (target.catalogue) return FileHandle::open(target.file, "wb");
    FileHandle handle =
        FileHandle::createUnnamedBeside(target.file, permissions, existing.has_value());
    if (handle && existing) handle.setOwner(existing->owner, existing->group);
    return handle;
  };

  window_->setLine(1, 14, 28, tx("Restoration  ..."));
  window_->repaintNow();

  if (writesFile) {
    out.final = createFinal();
    if (!out.final && target.directories > 0) {
      destination_.forgetDirectories();  // a directory made earlier may have been removed since
      destination_.makeDirectories(target.root, target.parts, target.directories);
      out.final = createFinal();
    }
    if (!out.final) return EntryFailure::NotCreatable;
  }
  return EntryFailure::None;
}

ExtractResult Desarchive::restore(const Locator& locator, const Target& target) {
  const bool writesFile = !target.file.empty() || target.catalogue;
  const bool hasData =
      writesFile || (target.testOnly && target.hasData) || target.memory != nullptr;
  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  const bool compressed = locator.method == static_cast<std::uint8_t>(Method::Compressed);
  noticeVolume_ = locator.volume;
  writeErrno_ = 0;
  // A stored form of a method this reader does not know touches nothing.
  if (hasData && !raw && !compressed) return fail(EntryFailure::UnknownMethod, target);
  if (!volumes_.exists(locator.volume)) return fail(EntryFailure::Damaged, target);
  // Read ahead of its turn (it lies whole in its volume), or read now.
  const std::shared_ptr<FormAhead> ahead = hasData ? takeAhead(locator, target) : nullptr;
  if (!volumes_.insert(locator.volume)) return stopped();
  window_->setDisk(locator.volume);
  if (abortSet()) return stopped();
  // An offset beyond the volume's end means the volume lost its tail.
  if (!ahead && !volumes_.seekTo(locator.offset)) return fail(EntryFailure::Damaged, target);
  destination_.makeDirectories(target.root, target.parts, target.directories);
  if (!hasData) return ExtractResult::Done;

  // Raw: the stored form is the file. Compressed: a small form is read into memory and
  // expanded from there, a larger one is expanded as it is read. The file beside the
  // destination is made at once, so that a destination that cannot be created is told before
  // anything is read, and it is written through its handle to the end.
  Outputs out;
  std::unique_ptr<std::uint8_t[]> stream;  // left uninitialised: every byte is read into it
  bool inMemory = false;
  if (const EntryFailure opened = openOutputs(target, out); opened != EntryFailure::None) {
    return fail(opened, target);
  }
  if (!ahead && compressed && locator.storedLength <= kFormInMemoryUpTo) {
    stream.reset(new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(locator.storedLength, 1)]);
    inMemory = stream != nullptr;
  }
  std::uint64_t length = locator.storedLength;
  if (target.memory != nullptr) {
    if (const EntryFailure read = readIntoMemory(locator, target, length);
        read != EntryFailure::None) {
      return fail(read, target);
    }
  } else if (ahead) {
    if (const EntryFailure used = useAhead(*ahead, locator, target, out, length);
        used != EntryFailure::None) {
      return fail(used, target);
    }
  } else if (!compressed || inMemory) {
    const EntryFailure copy = copyWhole(locator, target, stream.get(), out);
    window_->blankLine(1);
    window_->repaintNow();
    readAhead();  // the next forms, while this one is expanded or written
    if (copy != EntryFailure::None) {
      out.discardAll();
      return fail(copy, target);
    }
  }
  if (compressed && !ahead && target.memory == nullptr) {
    const EntryFailure expansion =
        expand(locator, target, inMemory ? stream.get() : nullptr, out, length);
    if (!inMemory) readAhead();
    if (expansion != EntryFailure::None) return fail(expansion, target);
  }
  // Read over the start of another form, the bytes were not this form's.
  if (starts_.within({locator.volume, locator.offset}, volumes_.place())) {
    out.final.discard();
    return fail(EntryFailure::Damaged, target);
  }

  if (!lengthMatches(target, length)) {
    out.final.discard();
    return fail(EntryFailure::Damaged, target);
  }
  if (target.testOnly || target.memory != nullptr) return ExtractResult::Done;
  return place(target, out);
}

// The whole file takes its place (or its name, or stays the catalogue's file).
ExtractResult Desarchive::place(const Target& target, Outputs& out) {
  if (target.beforePlacing && !target.catalogue) {
    if (!out.final.flush()) {
      writeErrno_ = errno;
      out.final.discard();
      return fail(EntryFailure::WriteFailed, target);
    }
    target.beforePlacing(::fileno(out.final.get()));
  }
  if (target.directory >= 0) {
    // Only a whole file keeps its name.
    if (!out.final.close()) {
      writeErrno_ = errno;
      ::unlinkat(target.directory, target.leaf.c_str(), 0);
      return fail(EntryFailure::WriteFailed, target);
    }
    return ExtractResult::Done;
  }
  if (target.catalogue ? !out.final.close() : !out.final.placeAt(target.file)) {
    writeErrno_ = errno;
    if (target.catalogue) deleteIfNamed(target.file);
    return fail(EntryFailure::WriteFailed, target);
  }
  return ExtractResult::Done;
}

EntryFailure Desarchive::readIntoMemory(const Locator& locator, const Target& target,
                                        std::uint64_t& length) {
  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  FormAhead form;
  form.locator = locator;
  form.stored.reset(new (std::nothrow)
                        std::uint8_t[std::max<std::uint32_t>(locator.storedLength, 1)]);
  if (!form.stored) return EntryFailure::NotCreatable;
  const EntryFailure copy = copyStoredForm(locator, nullptr, form.stored.get());
  window_->blankLine(1);
  window_->repaintNow();
  if (copy != EntryFailure::None) return copy;
  if (!raw) {
    window_->setLine(1, 14, 28, tx("Décompression  ..."));
    window_->repaintNow();
  }
  // Every byte is kept, however many the stream makes.
  form.work = raw ? FormAhead::Work::Check : FormAhead::Work::Expand;
  form.keepUpTo = std::numeric_limits<std::uint64_t>::max();
  ExpansionAhead::workOn(form);
  if (!raw) {
    window_->blankLine(1);
    window_->repaintNow();
  }
  if (form.expansionFailed || (target.crc && form.crc != *target.crc)) {
    return EntryFailure::Damaged;
  }
  length = form.length;
  if (raw) {
    target.memory->assign(form.stored.get(), form.stored.get() + locator.storedLength);
  } else {
    *target.memory = std::move(form.expanded);
  }
  return EntryFailure::None;
}

EntryFailure Desarchive::copyWhole(const Locator& locator, const Target& target,
                                   std::uint8_t* memory, Outputs& out) {
  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  FileHandle* const output = raw && out.final ? &out.final : nullptr;
  if (output != nullptr) output->setBuffer(kStreamBuffer);
  // A raw form's checksum is taken as it is copied, a compressed one's as it is expanded.
  Crc32 crcOfCopy;
  const bool checkCopy = raw && target.crc.has_value();
  EntryFailure copy =
      copyStoredForm(locator, output, raw ? nullptr : memory, checkCopy ? &crcOfCopy : nullptr);
  if (output != nullptr && !output->flush() && copy == EntryFailure::None) {
    writeErrno_ = errno;
    copy = EntryFailure::WriteFailed;
  }
  if (copy == EntryFailure::None && checkCopy && crcOfCopy.value() != *target.crc) {
    copy = EntryFailure::Damaged;
  }
  return copy;
}

}  // namespace pavek
