#include "desarchive.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "codec_error.h"
#include "dos_path.h"
#include "drive_table.h"
#include "engine_prompts.h"
#include "file_services.h"
#include "huffman_codec.h"
#include "restore_name.h"
#include "volume_name.h"

namespace pavek {

namespace {

constexpr std::size_t kStreamBuffer = 256 * 1024;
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

// Whether any entry along relative (below directory) is a symbolic link: writing through one
// would put the restored bytes somewhere else.
bool passesThroughLink(std::string_view directory, std::string_view relative) {
  std::string path(directory);
  std::string_view rest = relative;
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    path += rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (isSymbolicLink(path)) return true;
    path += '\\';
  }
  return false;
}

// Copies a whole file over another (truncating it); false on any failure.
bool copyWhole(const std::string& from, const std::string& to) {
  FileHandle in = FileHandle::open(from, "rb");
  if (!in) return false;
  FileHandle out = FileHandle::open(to, "wb");
  if (!out) return false;
  std::vector<char> buffer(kStreamBuffer);
  bool ok = true;
  for (;;) {
    const std::size_t n = in.read(buffer.data(), buffer.size());
    if (n > 0 && out.write(buffer.data(), n) != n) ok = false;
    if (n < buffer.size() || !ok) break;
  }
  if (in.failed()) ok = false;
  return out.close() && ok;
}

}  // namespace

Desarchive::Desarchive(UiServices& ui, char driveLetter) : ui_(ui) {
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
  const ExtractResult extracted = restore(end->catalogue, cataloguePath_, {}, nullptr, true);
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
    return true;
  }
  closeVolume();
  return false;
}

void Desarchive::MakeDirectories(std::string_view path) {
  for (std::size_t i = path.find('\\'); i != std::string_view::npos; i = path.find('\\', i + 1)) {
    makeDirectory(path.substr(0, i));
  }
  if (!path.empty()) makeDirectory(path);
}

void Desarchive::closeVolume() {
  volume_.close();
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
  ui_.messageBox("Impossible d'ouvrir la destination.", "ERREUR", Buttons::Ok, Icon::None);
  ui_.pumpMessages();
}

void Desarchive::writeFailed(std::string_view shownName) {
  ui_.messageBox("Erreur d'écriture du fichier " + std::string(shownName) + ".", "ERREUR",
                 Buttons::Ok, Icon::Warning);
  ui_.pumpMessages();
}

void Desarchive::damaged(std::string_view shownName, bool catalogue) {
  if (catalogue) {
    ui_.messageBox("Le catalogue du backup est endommagé.", "ERREUR", Buttons::Ok, Icon::Warning);
  } else {
    ui_.messageBox(
        "Le fichier " + std::string(shownName) + " est endommagé, il n'est pas restauré.", "ERREUR",
        Buttons::Ok, Icon::Warning);
  }
  ui_.pumpMessages();
}

ExtractResult Desarchive::ExtractEntry(const Locator& locator, std::string_view name,
                                       std::string_view destinationDirectory, int tree,
                                       const FileStatus* status) {
  scrambler_.resetKey();
  if (abortSet()) return ExtractResult::Stopped;
  if (!catalogue_) return ExtractResult::NotCreatable;  // no set open, or its code was refused
  const std::string shown = RestoreName::toUtf8(name);
  window_->setLine(3, 17, 44, RestoreName::fileName(shown));
  if (onScreen_) {
    window_->show();
    window_->repaintNow();
  }

  const std::string_view relative =
      tree != 0 ? std::string_view(shown) : RestoreName::fileName(shown);
  // Nothing is ever written outside the destination directory.
  if (!RestoreName::staysInside(relative) || passesThroughLink(destinationDirectory, relative)) {
    notCreatable();
    return ExtractResult::NotCreatable;
  }
  const std::string destination = std::string(destinationDirectory) + std::string(relative);
  std::string directories;
  if (tree != 0) directories = std::string(RestoreName::directoryPart(destination));
  return restore(locator, destination, shown, status, false, directories);
}

bool Desarchive::volumeExists(std::uint32_t number) const {
  return number >= 1 && number <= lastVolume_ && number <= static_cast<std::uint32_t>(kMaxVolume);
}

bool Desarchive::insertVolume(std::uint16_t number, bool stopOnAbort) {
  if (volume_ && volumeNumber_ == number) return true;
  closeVolume();
  volumeNumber_ = number;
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
  overallGauge_->setValue(overall);
  volumeGauge_->setValue(volume);
  window_->repaintNow();
}

Desarchive::Copy Desarchive::copyStoredForm(const Locator& locator, FileHandle& output) {
  std::array<std::uint8_t, kBlockSize> piece{};
  std::uint32_t remaining = locator.storedLength;
  while (remaining > 0) {
    const std::size_t want = std::min<std::size_t>(remaining, kBlockSize);
    if (abortSet()) return Copy::Stopped;
    ui_.pumpMessages();
    std::size_t got = volume_.read(piece.data(), want);
    while (got < want) {
      // The volume has ended. The writer never splits a block, so in a set of its own a
      // volume that ends inside one was cut short.
      if (volume_.failed() || (origin_ == 'P' && got != 0)) return Copy::Damaged;
      const std::uint32_t next = static_cast<std::uint32_t>(volumeNumber_) + 1;
      if (!volumeExists(next)) return Copy::Damaged;
      if (!insertVolume(static_cast<std::uint16_t>(next), true)) return Copy::Stopped;
      got += volume_.read(piece.data() + got, want - got);
    }
    position_ += want;
    restored_ += want;
    if (!scrambler_.empty()) scrambler_.unscramble(piece.data(), want);
    if (output.write(piece.data(), want) != want) return Copy::WriteFailed;
    remaining -= static_cast<std::uint32_t>(want);
    updateGauges();
  }
  return Copy::Done;
}

ExtractResult Desarchive::restore(const Locator& locator, const std::string& destination,
                                  std::string_view shownName, const FileStatus* status,
                                  bool catalogue, const std::string& directories) {
  if (!volumeExists(locator.volume)) {
    damaged(shownName, catalogue);
    return ExtractResult::NotCreatable;
  }
  if (!insertVolume(locator.volume)) return ExtractResult::Stopped;
  if (abortSet()) return ExtractResult::Stopped;
  // An offset beyond the volume's end means the volume lost its tail; at the end is the
  // ordinary case of a first block that went to the next disk.
  if (locator.offset < kSetIdentifierSize || locator.offset > volumeLength_ ||
      !volume_.seek(locator.offset)) {
    damaged(shownName, catalogue);
    return ExtractResult::NotCreatable;
  }
  position_ = locator.offset;
  if (!directories.empty()) MakeDirectories(directories);
  // A name without a file part (a directory entry) writes nothing.
  if (destination.empty() || destination.back() == '\\') return ExtractResult::Done;

  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  const bool compressed = locator.method == static_cast<std::uint8_t>(Method::Compressed);
  const bool existed = exists(destination);
  std::string output = destination;
  if (!raw) {
    // A compressed entry replaces the destination only once it has been expanded whole.
    if (!FileHandle::open(destination, compressed ? "ab" : "wb")) {
      notCreatable();
      return ExtractResult::NotCreatable;
    }
    output = temporaryName("PAVEK");
    if (output.empty()) {
      if (!existed) deleteFile(destination);
      EnginePrompts::temporaryFileFailure(ui_);
      return ExtractResult::NotCreatable;
    }
  }
  FileHandle out = FileHandle::open(output, "wb");
  if (!out) {
    if (!raw) {
      deleteFile(output);
      if (!existed) deleteFile(destination);
    }
    notCreatable();
    return ExtractResult::NotCreatable;
  }
  out.setBuffer(kStreamBuffer);

  window_->setLine(1, 14, 28, "Restoration  ...");
  window_->repaintNow();
  Copy copy = copyStoredForm(locator, out);
  if (!out.close() && copy == Copy::Done) copy = Copy::WriteFailed;
  window_->blankLine(1);
  window_->repaintNow();

  auto discard = [&] {
    deleteFile(output);
    if (!raw && !existed) deleteFile(destination);
  };
  switch (copy) {
    case Copy::Done:
      break;
    case Copy::Stopped:
      discard();
      return ExtractResult::Stopped;
    case Copy::Damaged:
      discard();
      damaged(shownName, catalogue);
      return ExtractResult::NotCreatable;
    case Copy::WriteFailed:
      discard();
      writeFailed(shownName);
      return ExtractResult::NotCreatable;
  }

  if (!raw) {
    window_->setLine(1, 14, 28, "Décompression  ...");
    window_->repaintNow();
    enum class Expansion { Done, Damaged, WriteFailed } expansion = Expansion::Done;
    if (compressed) {
      // An existing file is replaced only by a whole expansion, made aside first.
      const std::string expanded = existed ? temporaryName("PAVEK") : destination;
      try {
        if (expanded.empty()) throw CodecError("no temporary file");
        ExpandFile(output, expanded);
        if (existed && !copyWhole(expanded, destination)) expansion = Expansion::WriteFailed;
      } catch (const std::exception&) {
        expansion = Expansion::Damaged;
      }
      if (existed && !expanded.empty()) deleteFile(expanded);
    }
    deleteFile(output);
    window_->blankLine(1);
    window_->repaintNow();
    if (expansion != Expansion::Done) {
      if (!existed || expansion == Expansion::WriteFailed) deleteFile(destination);
      if (expansion == Expansion::Damaged) {
        damaged(shownName, catalogue);
      } else {
        writeFailed(shownName);
      }
      return ExtractResult::NotCreatable;
    }
  }

  if (status != nullptr) {
    if ((status->st_mode & FileStatus::kWritable) != 0) {
      makeWritable(destination);
    } else {
      makeReadOnly(destination);
    }
  }
  return ExtractResult::Done;
}

}  // namespace pavek
