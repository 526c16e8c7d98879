// Archive's stored forms: a file's bytes written across disks, raw, compressed or in pieces.
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "codec/codec_error.h"
#include "codec/huffman_codec.h"
#include "engine/archive.h"
#include "engine/archive_limits.h"
#include "engine/data_runs.h"
#include "engine/source_snapshot.h"
#include "platform/dos_path.h"
#include "platform/file_services.h"
#include "platform/file_status.h"
#include "platform/quiet_open.h"
#include "platform/ui_text.h"
#include "platform/unique_fd.h"

namespace pavek {

using namespace archive_limits;

bool archive_limits::compressInto(std::string_view source, const std::string& target,
                                  const CodecHooks& hooks) {
  try {
    return CompressFile(source, target, hooks) == CodecResult::Done;
  } catch (const CodecError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void Archive::askNearTheEnd(std::uint64_t length) {
  // The platform is asked afresh once per stored form that ends near the end of a disk only:
  // before, the count goes on down (what else fills the disk there ends in a write error,
  // which is handled).
  const std::int64_t free = FreeSpace();
  if (free < kAskPerFormBelow && free - static_cast<std::int64_t>(length) < kAskPerFormNear &&
      !formsConfirmed_) {
    estimateValid_ = false;
  }
}

Archive::StoredForm Archive::WriteStoredForm(const std::string& fileName, bool catalogue,
                                             Crc32* crc) {
  scrambler_.resetKey();
  writeFailed_ = false;
  StoredForm form;
  FileHandle in = FileHandle::open(fileName, "rb");
  form.opened = in.isOpen();
  if (!catalogue && abort_ != 0) return form;
  if (!in) return form;
  in.setBuffer(kReadBuffer);

  const auto length = in.length();
  if (!length || *length > kUint32Max) return form;
  askNearTheEnd(*length);
  return writeStoredBytes(
      form, *length, [&](std::uint8_t* to, std::size_t n) { return in.read(to, n); }, catalogue,
      crc);
}

Archive::StoredForm Archive::WriteStoredForm(std::span<const std::uint8_t> bytes,
                                             std::optional<std::uint32_t> crc) {
  scrambler_.resetKey();
  writeFailed_ = false;
  askNearTheEnd(bytes.size());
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
  // A stream a worker made, whose CRC it gave, is written from where it is when it fits and is
  // not scrambled: no copy, and no CRC of its bytes on the writer's thread.
  const auto whole = crc ? std::optional(bytes) : std::nullopt;
  return writeStoredBytes(form, bytes.size(), read, false, nullptr, whole, crc);
}

Archive::StoredForm Archive::WriteStoredForm(OpenSource& source, Crc32* crc) {
  scrambler_.resetKey();
  writeFailed_ = false;
  StoredForm form;
  form.opened = true;
  if (abort_ != 0) return form;
  source.rewind();
  const auto length = static_cast<std::uint64_t>(source.status().st_size);
  if (length > kUint32Max) return form;
  askNearTheEnd(length);
  // Read whole ahead, the file's CRC is known already.
  const auto known = source.knownCrc();
  form = writeStoredBytes(
      form, length, [&](std::uint8_t* to, std::size_t n) { return source.read(to, n); }, false,
      known ? nullptr : crc, source.wholeBytes(), checksums_ ? known : std::nullopt);
  if (known && crc != nullptr) *crc = Crc32(*known);
  return form;
}

Archive::StoredForm Archive::writeStoredBytes(
    StoredForm form, std::uint64_t total,
    const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, bool catalogue, Crc32* crc,
    std::optional<std::span<const std::uint8_t>> whole, std::optional<std::uint32_t> wholeCrc) {
  window_->setLine(1, 14, 30, tx("Ecriture ..."));
  if (crc != nullptr) *crc = Crc32();

  std::uint64_t written = 0;
  if (whole && whole->size() == total && total != 0 && writeWhole(*whole, written, crc, wholeCrc)) {
    return formWritten(form, total, written);
  }
  std::array<std::uint8_t, kBlockSize> block{};
  std::size_t n = read(block.data(), std::min<std::uint64_t>(total, kBlockSize));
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
  return formWritten(form, total, written);
}

bool Archive::writeWhole(std::span<const std::uint8_t> bytes, std::uint64_t& written, Crc32* crc,
                         std::optional<std::uint32_t> known) {
  if (!scrambler_.empty() || !volume_.isOpen() || writeFailed_) return false;
  const auto need = static_cast<std::int64_t>(bytes.size() + cluster_) + kRequeryBelow;
  if (available() < need) return false;
  ui_.pumpMessages();
  if (crc != nullptr) {
    crc->update(bytes);
    known = crc->value();
  }
  // Unscrambled, the form's bytes are the file's: the volume's CRC goes on from the file's.
  if (!volume_.writeFormEnd(bytes.data(), bytes.size(), known)) {
    writeFailure();
    return true;
  }
  written = bytes.size();
  bytesOnDisk_ += static_cast<std::int64_t>(written);
  updateDiskGauge();
  window_->setBytes(sourceDone_ + std::min(written, sourceCurrent_), sourceTotal_);
  window_->repaintNow();
  return true;
}

Archive::StoredForm Archive::formWritten(StoredForm form, std::uint64_t total,
                                         std::uint64_t written) {
  if (writeFailed_) writeFailure();

  form.complete = written == total && !writeFailed_;
  if (form.complete) {
    // Only a stored form that reached the file system whole is claimed by the catalogue.
    if (volume_.flush(true)) {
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
  const auto now = !source_            ? SourceSnapshot::of(path)
                   : source_->restat() ? std::optional<SourceSnapshot>(source_->snapshot())
                                       : std::nullopt;
  if (readFrom_ && now && *now == *readFrom_) return false;
  if (!lastReading_) return true;
  changed_.emplace_back(path);
  ui_.messageBox(
      fillIn(tx("Le fichier %1 a changé pendant le backup : il est sauvé tel qu'il a été lu."),
             path),
      tx("Attention"), Buttons::Ok, Icon::Warning);
  return false;
}

Archive::ItemEnd Archive::storeRaw(std::string_view path, std::string_view name, Locator locator,
                                   const FileStatus& s1) {
  locator.method = 0;
  Crc32 crc;
  Crc32* const into = checksums_ ? &crc : nullptr;
  const StoredForm form =
      source_ && watching_ ? storeOnDisks([&] { return WriteStoredForm(*source_, into); }, locator)
                           : storeOnDisks(std::string(path), locator, into);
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
  // The opened file's status, without its path looked up again.
  const auto s2 = !source_            ? fileStatus(path)
                  : source_->restat() ? std::optional<FileStatus>(source_->fileStatus())
                                      : std::nullopt;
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
  window_->setLine(1, 14, 30, tx("Compression  ..."));
  window_->repaintNow();
  // A stream made ahead from the file as it is now answers for its being readable, and for
  // its length.
  auto ready = ahead_ ? ahead_->take(
                            path, [this] { ui_.pumpMessages(); }, readFrom_)
                      : std::nullopt;
  if (ready) compressedAhead_.emplace(ready->status, ready->accessedBefore);
  // An unreadable source gets the same answer as without compression.
  if (!ready && !FileHandle::open(path, "rb")) return ItemEnd::NotAccessible;
  // A stop ends the compression early; the item is then dropped like any stopped item.
  // The CRC is that of the bytes the codec encodes.
  Crc32 crc;
  CodecHooks hooks{.pump = [this] { ui_.pumpMessages(); }, .abortFlag = &abort_};
  if (checksums_) {
    hooks.bytes = [&crc](std::span<const std::uint8_t> bytes) { crc.update(bytes); };
  }

  // A file read whole by a worker that did not shrink is stored from the worker's bytes.
  if (ready && !ready->shrinks && source_ && ready->raw.size() == ready->sourceSize) {
    source_ = OpenSource::inMemory(std::move(ready->raw), ready->status, ready->crc,
                                   DosPath::driveLetter(path));
  }
  // A small file goes through memory: no temporary file to create, fill, read back and delete.
  const auto size = ready ? std::optional(ready->sourceSize) : fileSize(path);
  if (ready || (size && *size <= kCompressInMemoryUpTo)) {
    std::vector<std::uint8_t> stream;
    bool ok = false;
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
      const auto sourceLength = ready ? size : fileSize(path);
      if (!sourceLength) {
        temporaryFailure();
        return ItemEnd::Stop;
      }
      // A stream that would not shrink the file was not kept by the worker.
      const std::uint64_t length = ready && !ready->shrinks ? *sourceLength : stream.size();
      const ItemEnd end = storeSmaller(
          path, name, locator, s1, length, *sourceLength, ready ? ready->crc : crc.value(),
          [&](Locator& at) {
            return storeOnDisks(
                [&] { return WriteStoredForm(stream, ready ? ready->streamCrc : std::nullopt); },
                at);
          });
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

std::optional<Archive::ItemEnd> Archive::storeInPieces(std::string_view path, std::string_view name,
                                                       const FileStatus& s1, AttributeRow row) {
  const auto host = DosPath::toHost(path);
  if (!host) return ItemEnd::NotAccessible;
  const UniqueFd file(QuietOpen::at(AT_FDCWD, host->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return ItemEnd::NotAccessible;
  const int fd = file.get();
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
  attributes_->fileStored(row, entries.front());
  return ItemEnd::Done;
}

}  // namespace pavek
