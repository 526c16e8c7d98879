#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/entry_failure.h"
#include "engine/form_starts.h"
#include "engine/scrambler.h"
#include "engine/set_format.h"
#include "platform/file_handle.h"
#include "platform/ui_services.h"

namespace pavek {

// The volume files of an open set read as one stream of stored forms: the volume in the
// drive, the request for another, the reading of pieces across the end of a volume.
class SetVolumes {
 public:
  // abort is the reader's stop flag; scrambler unscrambles the pieces that are kept;
  // pieceRead is told the length of every piece read.
  SetVolumes(UiServices& ui, const std::uint16_t& abort, Scrambler& scrambler,
             std::function<void(std::size_t)> pieceRead)
      : ui_(ui), abort_(abort), scrambler_(scrambler), pieceRead_(std::move(pieceRead)) {}

  // Takes the last volume just found as the open one.
  void adopt(FileHandle lastVolume, char driveLetter, std::string archiveName, std::uint16_t number,
             std::uint16_t setIdentifier, std::uint64_t length, char origin);
  void close();

  bool exists(std::uint32_t number) const;
  // Whether the host file is a volume of this set (one read so far, or a file of the set's
  // volume name beside them), which a restore must never write over.
  bool holds(const std::string& hostFile) const;
  // Whether a file of that name, not there yet, would be a volume of the set not read yet.
  bool namesAVolume(const std::string& hostFile) const;
  // Makes sure the volume file of number is open; false when the user cancelled, or, with
  // stopOnAbort, confirmed a stop at the request.
  bool insert(std::uint16_t number, bool stopOnAbort = false);
  // Moves to a stored form's offset in the open volume; false when the volume has no such
  // offset (it lost its tail). At the end is the ordinary case of a first block that went to
  // the next disk.
  bool seekTo(std::uint32_t offset);
  // Reads the next pieces of a stored form of which remaining bytes are left into `into`, as
  // many as capacity takes, and counts them in filled; kept ones are unscrambled. None,
  // Stopped or Damaged.
  EntryFailure readPieces(std::uint32_t& remaining, std::uint8_t* into, std::size_t capacity,
                          std::size_t& filled, bool keep);

  // Reads a stored form that lies wholly in the open volume into `into`, unscrambled from the
  // code's first byte, without moving the stream, asking for anything or telling pieceRead;
  // false when it cannot (nothing is told: its turn reads it the ordinary way).
  bool readAhead(const Locator& locator, std::uint8_t* into, Scrambler& scrambler);
  // At the turn of a form read ahead: what readPieces would have done but the reading (the
  // position, the place after it, a pump and pieceRead for each piece, a stop seen between
  // pieces). None or Stopped.
  EntryFailure passAhead(const Locator& locator);

  // Where reading is in the open volume, and its length, for the volume gauge.
  std::uint64_t position() const { return position_; }
  // The volume and offset the next byte of the stream is read from.
  StreamPlace place() const { return {volumeNumber_, offset_}; }
  std::uint64_t length() const { return volumeLength_; }
  // The set adopted: its identifier (the first bytes of every volume) and volume name ("pak").
  std::uint16_t setIdentifier() const { return setIdentifier_; }
  const std::string& archiveName() const { return archiveName_; }

 private:
  bool openForReading();
  // Notes the open volume's identity and folder for holds().
  void noteFolder();
  // Reads one piece of want bytes, from the next volume where this one ends.
  EntryFailure readPiece(std::uint8_t* piece, std::size_t want);
  bool abortSet() const { return abort_ != 0; }

  UiServices& ui_;
  const std::uint16_t& abort_;
  Scrambler& scrambler_;
  std::function<void(std::size_t)> pieceRead_;
  std::string archiveName_;
  char driveLetter_ = 'a';
  char origin_ = 'P';
  std::uint16_t setIdentifier_ = 0;
  std::uint16_t volumeNumber_ = 0;
  std::uint16_t lastVolume_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t volumeLength_ = 0;
  std::uint64_t offset_ = 0;  // in the open volume's file, of the next byte read
  FileHandle volume_;
  // Where the next read of the volume file starts, when known: a stored form that starts
  // there needs no seek (which would drop the stream's buffer).
  std::optional<std::uint64_t> readAt_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> volumeIds_;  // device and inode
  std::set<std::string> folders_;
};

}  // namespace pavek
