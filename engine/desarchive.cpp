#include "desarchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "codec_error.h"
#include "dos_path.h"
#include "drive_table.h"
#include "file_services.h"
#include "huffman_codec.h"
#include "restore_name.h"
#include "volume_name.h"

namespace pavek {

namespace {

constexpr int kGaugeId = 209;
constexpr int kMaxCodeChars = 254;
constexpr std::size_t kStreamBuffer = 256 * 1024;
constexpr std::string_view kOpenFilter = "ARCHIVE|*.001;*.002|TOUT|*.*";

std::string diskRequest(int volume) {
  return "Veuillez insérer le disk " + std::to_string(volume) + ".";
}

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
    if (const auto host = DosPath::toHost(path)) {
      struct stat st {};
      if (::lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    }
    path += '\\';
  }
  return false;
}

// Copies a whole file over another (truncating it); false on any failure.
bool copyWhole(const std::string& from, const std::string& to) {
  std::FILE* in = openFile(from, "rb");
  if (in == nullptr) return false;
  std::FILE* out = openFile(to, "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  std::vector<char> buffer(kStreamBuffer);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n) ok = false;
    if (n < buffer.size() || !ok) break;
  }
  if (std::ferror(in) != 0) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

Desarchive::Desarchive(UiServices& ui, char driveLetter) : ui_(ui) {
  scrambler_.resetKey();
  position_ = 0;
  restored_ = 0;
  window_ = ui_.makeProgressWindow(&abort_);
  overallGauge_ = window_->addGauge(kGaugeId, 20, 90, 232, 17, 2);
  volumeGauge_ = window_->addGauge(kGaugeId, 20, 70, 232, 17, 2);

  int answer = kNotReadable;
  do {
    answer = OpenSet(driveLetter);
  } while (answer == kNotReadable);
  gaveUp_ = answer == kCancelled;
  refused = answer == kOpened ? 0 : 1;

  for (Gauge* gauge : {overallGauge_, volumeGauge_}) {
    gauge->setRange(0, 100);
    gauge->setLed(4, 80);
    gauge->setValue(0);
  }
}

Desarchive::~Desarchive() {
  closeVolume();
  if (catalogue_ != nullptr) std::fclose(catalogue_);
  if (!cataloguePath_.empty()) deleteFile(cataloguePath_);
  window_.reset();
}

int Desarchive::OpenSet(char driveLetter) {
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
    if (!chosen) return kCancelled;
    taken = std::move(*chosen);
  }

  // A disk whose one candidate is damaged must not keep the user from choosing another file.
  auto notReadable = [&] {
    if (automatic) dialogFromNowOn_ = true;
    ui_.messageBox("Le fichier " + taken + " n'est pas un backup lisible.", "ERREUR", Buttons::Ok,
                   Icon::Warning);
    ui_.pumpMessages();
    return kNotReadable;
  };

  closeVolume();
  if (!volumeBuffer_) volumeBuffer_ = std::make_unique<char[]>(kStreamBuffer);
  std::FILE* file = openFile(taken, "rb");
  if (file == nullptr) return notReadable();
  std::setvbuf(file, volumeBuffer_.get(), _IOFBF, kStreamBuffer);
  const auto end = findCatalogue(file);
  if (!end) {
    std::fclose(file);
    return notReadable();
  }
  std::string code;
  if (!end->codeCheck.empty()) {
    for (;;) {
      auto typed = ui_.inputBox("Cryptage", "Entrez votre code:", "", kMaxCodeChars, true);
      if (typed) {
        code = std::move(*typed);
        break;
      }
    }
    if (!Scrambler::codeMatches(end->codeCheck, code)) {
      std::fclose(file);
      ui_.messageBox("Code invalide ... ", "Requete", Buttons::Ok, Icon::None);
      return kCodeRefused;
    }
  }
  const std::string_view name = baseName(taken);
  const std::size_t dot = name.rfind('.');
  const unsigned number = leadingNumber(extensionOf(name));
  if (dot == std::string_view::npos || number == 0 || number > kMaxVolume ||
      end->catalogue.volume > number) {
    std::fclose(file);
    return notReadable();
  }
  scrambler_ = Scrambler(std::move(code));

  volume_ = file;
  setIdentifier_ = end->setIdentifier;
  volumeLength_ = end->fileLength;
  position_ = 0;
  entryCount_ = end->entryCount;
  origin_ = end->origin;
  archiveName_ = std::string(name.substr(0, dot));
  volumeNumber_ = static_cast<std::uint16_t>(number);
  lastVolume_ = volumeNumber_;

  entriesRead_ = 0;
  cataloguePath_ = temporaryName("PAVEK");
  if (cataloguePath_.empty()) {
    ui_.messageBox("Impossible d'accèder à un fichier temporaire!", "Erreur grave.", Buttons::Ok,
                   Icon::Warning);
    return kCancelled;
  }
  const std::int16_t extracted = restore(end->catalogue, cataloguePath_, {}, nullptr, true);
  if (extracted == kDone) catalogue_ = openFile(cataloguePath_, "rb");
  if (catalogue_ == nullptr) {
    deleteFile(cataloguePath_);
    cataloguePath_.clear();
    // Cancel at the request for an earlier disk gives up opening as Cancel in the file choice.
    if (extracted == kStopped) return kCancelled;
    if (automatic) dialogFromNowOn_ = true;
    return kNotReadable;
  }
  catalogueStatus_ = fileStatus(catalogue_).value_or(FileStatus{});
  // The count comes from the disk: never more entries than the catalogue can hold.
  const std::uint64_t least = origin_ == 'A' ? kMinEntryA : kMinEntryP;
  const std::uint64_t size = fileLength(catalogue_).value_or(0);
  entryCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(entryCount_, size / least));
  return kOpened;
}

bool Desarchive::OpenVolumeForReading() {
  closeVolume();
  const auto path = volumeName(driveLetter_, archiveName_, volumeNumber_);
  if (!path) return false;
  volume_ = openFile(*path, "rb");
  position_ = 0;
  if (volume_ == nullptr) return false;
  std::setvbuf(volume_, volumeBuffer_.get(), _IOFBF, kStreamBuffer);
  volumeLength_ = fileLength(volume_).value_or(0);
  std::uint8_t id[kSetIdentifierSize];
  if (std::fread(id, 1, sizeof id, volume_) == sizeof id && unpackU16(id) == setIdentifier_) {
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
  if (volume_ != nullptr) std::fclose(volume_);
  volume_ = nullptr;
}

std::uint32_t Desarchive::EntryCount() const {
  return catalogue_ == nullptr ? 0 : entryCount_;
}

bool Desarchive::ReadNextEntry(CatalogueEntry& entry) {
  if (catalogue_ == nullptr || entriesRead_ >= EntryCount()) return false;
  if (!readEntry(catalogue_, origin_, catalogueStatus_, entry)) return false;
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

std::int16_t Desarchive::ExtractEntry(const Locator& locator, std::string_view name,
                                      std::string_view destinationDirectory, int tree,
                                      const FileStatus* status) {
  scrambler_.resetKey();
  if (abortSet()) return kStopped;
  if (catalogue_ == nullptr) return kNotCreatable;  // no set open, or its code was refused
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
    return kNotCreatable;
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
  if (volume_ != nullptr && volumeNumber_ == number) return true;
  closeVolume();
  volumeNumber_ = number;
  const auto path = volumeName(driveLetter_, archiveName_, number);
  const std::string fileName(path ? DosPath::fileName(*path) : std::string_view{});
  for (;;) {
    DriveTable::release(driveLetter_);
    const Answer answer =
        ui_.requestDisk(diskRequest(number), number, driveLetter_, Buttons::OkCancel);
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

Desarchive::Copy Desarchive::copyStoredForm(const Locator& locator, std::FILE* output) {
  std::array<std::uint8_t, kBlockSize> piece{};
  std::uint32_t remaining = locator.storedLength;
  while (remaining > 0) {
    const std::size_t want = std::min<std::size_t>(remaining, kBlockSize);
    if (abortSet()) return Copy::Stopped;
    ui_.pumpMessages();
    std::size_t got = std::fread(piece.data(), 1, want, volume_);
    while (got < want) {
      // The volume has ended. The writer never splits a block, so in a set of its own a
      // volume that ends inside one was cut short.
      if (std::ferror(volume_) != 0 || (origin_ == 'P' && got != 0)) return Copy::Damaged;
      const std::uint32_t next = static_cast<std::uint32_t>(volumeNumber_) + 1;
      if (!volumeExists(next)) return Copy::Damaged;
      if (!insertVolume(static_cast<std::uint16_t>(next), true)) return Copy::Stopped;
      got += std::fread(piece.data() + got, 1, want - got, volume_);
    }
    position_ += want;
    restored_ += want;
    if (!scrambler_.empty()) scrambler_.unscramble(piece.data(), want);
    if (std::fwrite(piece.data(), 1, want, output) != want) return Copy::WriteFailed;
    remaining -= static_cast<std::uint32_t>(want);
    updateGauges();
  }
  return Copy::Done;
}

std::int16_t Desarchive::restore(const Locator& locator, const std::string& destination,
                                 std::string_view shownName, const FileStatus* status,
                                 bool catalogue, const std::string& directories) {
  if (!volumeExists(locator.volume)) {
    damaged(shownName, catalogue);
    return kNotCreatable;
  }
  if (!insertVolume(locator.volume)) return kStopped;
  if (abortSet()) return kStopped;
  // An offset beyond the volume's end means the volume lost its tail; at the end is the
  // ordinary case of a first block that went to the next disk.
  if (locator.offset < kSetIdentifierSize || locator.offset > volumeLength_ ||
      ::fseeko(volume_, static_cast<off_t>(locator.offset), SEEK_SET) != 0) {
    damaged(shownName, catalogue);
    return kNotCreatable;
  }
  position_ = locator.offset;
  if (!directories.empty()) MakeDirectories(directories);
  // A name without a file part (a directory entry) writes nothing.
  if (destination.empty() || destination.back() == '\\') return kDone;

  const bool raw = locator.method == static_cast<std::uint8_t>(Method::Raw);
  const bool compressed = locator.method == static_cast<std::uint8_t>(Method::Compressed);
  const bool existed = exists(destination);
  std::string output = destination;
  if (!raw) {
    // A compressed entry replaces the destination only once it has been expanded whole.
    std::FILE* probe = openFile(destination, compressed ? "ab" : "wb");
    if (probe == nullptr) {
      notCreatable();
      return kNotCreatable;
    }
    std::fclose(probe);
    output = temporaryName("PAVEK");
    if (output.empty()) {
      if (!existed) deleteFile(destination);
      ui_.messageBox("Impossible d'accèder à un fichier temporaire!", "Erreur grave.", Buttons::Ok,
                     Icon::Warning);
      return kNotCreatable;
    }
  }
  std::FILE* out = openFile(output, "wb");
  if (out == nullptr) {
    if (!raw) {
      deleteFile(output);
      if (!existed) deleteFile(destination);
    }
    notCreatable();
    return kNotCreatable;
  }
  auto buffer = std::make_unique<char[]>(kStreamBuffer);
  std::setvbuf(out, buffer.get(), _IOFBF, kStreamBuffer);

  window_->setLine(1, 14, 28, "Restoration  ...");
  window_->repaintNow();
  Copy copy = copyStoredForm(locator, out);
  if (std::fclose(out) != 0 && copy == Copy::Done) copy = Copy::WriteFailed;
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
      return kStopped;
    case Copy::Damaged:
      discard();
      damaged(shownName, catalogue);
      return kNotCreatable;
    case Copy::WriteFailed:
      discard();
      writeFailed(shownName);
      return kNotCreatable;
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
      return kNotCreatable;
    }
  }

  if (status != nullptr) {
    if ((status->st_mode & FileStatus::kWritable) != 0) {
      makeWritable(destination);
    } else {
      makeReadOnly(destination);
    }
  }
  return kDone;
}

}  // namespace pavek
