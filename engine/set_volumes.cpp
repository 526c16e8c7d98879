/*
 * Reads stored forms out of a set's numbered volume files as if they were one stream, asking for
 * the next disk where a volume ends. adopt() has to come first: the later opens and checks rest on
 * the letter, name, identifier and last number it takes. A caller then has a volume inserted,
 * seeks to an offset and reads pieces, while offset_ and readAt_ follow the stream. A form may
 * instead be read ahead with pread, and passAhead() moves the counters when its turn comes.
 * Volumes opened are noted by inode and folder, so that holds() recognises the set's own files.
 */
#include "engine/set_volumes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/engine_prompts.h"
#include "engine/set_format.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"

namespace pavek {

namespace {

constexpr std::size_t kStreamBuffer = 256 * 1024;

}  // namespace

void SetVolumes::adopt(FileHandle lastVolume, char driveLetter, std::string archiveName,
                       std::uint16_t number, std::uint16_t setIdentifier, std::uint64_t length,
                       char origin) {
  volume_ = std::move(lastVolume);
  readAt_.reset();  // finding the end record moved about in it
  driveLetter_ = driveLetter;
  archiveName_ = std::move(archiveName);
  volumeNumber_ = number;
  // The volume adopted is the set's last, so its number is the upper bound for exists().
  lastVolume_ = number;
  setIdentifier_ = setIdentifier;
  volumeLength_ = length;
  position_ = 0;
  origin_ = origin;
  noteFolder();
}

// The device and inode recognise a volume under another path or through a link; the canonical
// folder serves namesAVolume() for volumes not opened yet.
void SetVolumes::noteFolder() {
  if (volume_.path().empty()) return;
  struct stat st {};
  if (::stat(volume_.path().c_str(), &st) == 0) {
    volumeIds_.insert(
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  }
  std::error_code ec;
  const auto folder =
      std::filesystem::weakly_canonical(std::filesystem::path(volume_.path()).parent_path(), ec);
  if (!ec) folders_.insert(folder.string());
}

bool SetVolumes::holds(const std::string& hostFile) const {
  namespace fs = std::filesystem;
  struct stat st {};
  // stat follows links, so a link to a volume already noted counts as that volume.
  if (::stat(hostFile.c_str(), &st) == 0 &&
      volumeIds_.count(
          {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}) != 0) {
    return true;
  }
  return namesAVolume(hostFile);
}

bool SetVolumes::namesAVolume(const std::string& hostFile) const {
  namespace fs = std::filesystem;
  // A volume not read yet lies beside the others under the set's name: NAME.NNN. The name is
  // looked at first: finding the folder's own path costs a look at each of its components.
  const fs::path file(hostFile);
  const std::string name = DosPath::toLower(file.filename().string());
  const std::string stem = DosPath::toLower(archiveName_) + ".";
  // With the name "pak" the stem is "pak.", four characters, so "PAK.002" has the seven required
  // and leaves "002". "pak.000" is refused below, since volumes count from 1.
  if (name.size() != stem.size() + 3 || name.compare(0, stem.size(), stem) != 0) return false;
  const std::string digits = name.substr(stem.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits == "000") return false;
  std::error_code ec;
  const auto folder = fs::weakly_canonical(file.parent_path(), ec);
  return !ec && folders_.count(folder.string()) != 0;
}

void SetVolumes::close() {
  volume_.close();
  readAt_.reset();
}

// The number is wider than a volume number, so a caller can ask for the one after 65535 without it
// wrapping to 0.
bool SetVolumes::exists(std::uint32_t number) const {
  return number >= 1 && number <= lastVolume_ && number <= static_cast<std::uint32_t>(kMaxVolume);
}

// Opens the volume that volumeNumber_ names, so the number is set before the call. On failure no
// volume is left open and readAt_ is empty.
bool SetVolumes::openForReading() {
  close();
  const auto path = volumeName(driveLetter_, archiveName_, volumeNumber_);
  if (!path) return false;
  volume_ = FileHandle::open(*path, "rb");
  position_ = 0;
  if (!volume_) return false;
  volume_.setBuffer(kStreamBuffer);
  // A length that cannot be had counts as 0, which makes seekTo() refuse every offset past the
  // identifier.
  volumeLength_ = volume_.length().value_or(0);
  std::uint8_t id[kSetIdentifierSize];
  // The file name alone does not tell two sets of one name apart; the identifier does.
  if (volume_.read(id, sizeof id) == sizeof id && unpackU16(id) == setIdentifier_) {
    readAt_ = kSetIdentifierSize;
    noteFolder();
    return true;
  }
  close();
  return false;
}

bool SetVolumes::insert(std::uint16_t number, bool stopOnAbort) {
  if (volume_ && volumeNumber_ == number) return true;
  close();
  // Set before the volume is open, so after a cancel it names a volume that is not there; the test
  // of volume_ above keeps the next call from taking it as inserted.
  volumeNumber_ = number;
  const auto path = volumeName(driveLetter_, archiveName_, number);
  const std::string fileName(path ? DosPath::fileName(*path) : std::string_view{});
  for (;;) {
    DriveTable::release(driveLetter_);
    const Answer answer = ui_.requestDisk(EnginePrompts::diskRequest(number), number, driveLetter_,
                                          Buttons::OkCancel);
    ui_.pumpMessages();
    DriveTable::resolve(driveLetter_, {number, false, fileName, true});
    // Without stopOnAbort only the Cancel button ends the request; a wrong or missing disk is told
    // and asked for again.
    if (answer == Answer::Cancel || (stopOnAbort && abortSet())) return false;
    if (openForReading()) return true;
    EnginePrompts::driveProblem(ui_, driveLetter_, false);
  }
}

bool SetVolumes::seekTo(std::uint32_t offset) {
  // An offset equal to the length passes: the next read then gets nothing and goes on to the next
  // volume. The seek is skipped when the stream already stands at the offset.
  if (offset < kSetIdentifierSize || offset > volumeLength_ ||
      (readAt_ != offset && !volume_.seek(offset))) {
    readAt_.reset();
    return false;
  }
  position_ = offset;
  offset_ = offset;
  readAt_ = offset;
  return true;
}

EntryFailure SetVolumes::readPieces(std::uint32_t& remaining, std::uint8_t* into,
                                    std::size_t capacity, std::size_t& filled, bool keep) {
  filled = 0;
  while (remaining > 0) {
    const std::size_t want = std::min<std::size_t>(remaining, kBlockSize);
    // Only whole pieces are taken. When the next one does not fit, None is returned with remaining
    // above 0, and the caller calls again with room.
    if (capacity - filled < want) break;
    if (abortSet()) return EntryFailure::Stopped;
    ui_.pumpMessages();
    std::uint8_t* const piece = into + filled;
    if (const EntryFailure failure = readPiece(piece, want); failure != EntryFailure::None) {
      return failure;
    }
    position_ += want;
    // The key is not reset here, so it runs on from piece to piece and from call to call over one
    // form.
    if (keep && !scrambler_.empty()) scrambler_.unscramble(piece, want);
    filled += want;
    remaining -= static_cast<std::uint32_t>(want);
    pieceRead_(want);
  }
  return EntryFailure::None;
}

bool SetVolumes::readAhead(const Locator& locator, std::uint8_t* into, Scrambler& scrambler) {
  if (!volume_ || locator.volume != volumeNumber_ || locator.offset < kSetIdentifierSize ||
      static_cast<std::uint64_t>(locator.offset) + locator.storedLength > volumeLength_) {
    return false;
  }
  const int fd = ::fileno(volume_.get());
  std::size_t done = 0;
  while (done < locator.storedLength) {
    // pread leaves the descriptor's own position alone, so readAt_ and the buffered stream stay
    // true.
    const ssize_t got = ::pread(fd, into + done, locator.storedLength - done,
                                static_cast<off_t>(locator.offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  if (!scrambler.empty()) {
    scrambler.resetKey();
    scrambler.unscramble(into, locator.storedLength);
  }
  return true;
}

// readAt_ is left as it is because the stream has not moved; the next seekTo() compares with its
// real place.
EntryFailure SetVolumes::passAhead(const Locator& locator) {
  position_ = locator.offset;
  offset_ = locator.offset;
  std::uint32_t remaining = locator.storedLength;
  while (remaining > 0) {
    const std::uint32_t piece = std::min<std::uint32_t>(remaining, kBlockSize);
    if (abortSet()) return EntryFailure::Stopped;
    ui_.pumpMessages();
    position_ += piece;
    offset_ += piece;
    remaining -= piece;
    pieceRead_(piece);
  }
  return EntryFailure::None;
}

EntryFailure SetVolumes::readPiece(std::uint8_t* piece, std::size_t want) {
  std::size_t got = volume_.read(piece, want);
  offset_ += got;
  if (readAt_) *readAt_ += got;
  if (got < want) readAt_.reset();  // wherever a short read leaves the stream
  while (got < want) {
    // The volume has ended. The writer never splits a block, so in a set of its own a
    // volume that ends inside one was cut short.
    if (volume_.failed() || (origin_ == 'P' && got != 0)) return EntryFailure::Damaged;
    // In a set of another origin a block may run on: of 100 bytes wanted, 30 can come from this
    // volume and 70 from the next.
    const std::uint32_t next = static_cast<std::uint32_t>(volumeNumber_) + 1;
    if (!exists(next)) return EntryFailure::Damaged;
    if (!insert(static_cast<std::uint16_t>(next), true)) return EntryFailure::Stopped;
    const std::size_t asked = want - got;
    const std::size_t more = volume_.read(piece + got, asked);
    got += more;
    // Opening the volume left the stream just behind its identifier, so the place is counted from
    // there and not from the old volume's offset.
    offset_ = kSetIdentifierSize + more;
    if (more == asked) {
      readAt_ = kSetIdentifierSize + more;
    } else {
      readAt_.reset();
    }
  }
  return EntryFailure::None;
}

}  // namespace pavek
