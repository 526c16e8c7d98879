#include <cerrno>
#include <exception>
#include <span>

#include "codec/codec_error.h"
#include "codec/huffman_codec.h"
#include "engine/desarchive.h"
#include "engine/expansion_as_read.h"
#include "platform/ui_text.h"

namespace pavek {

bool Desarchive::noRoomLeft(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
}

EntryFailure Desarchive::expand(const Locator& locator, const Target& target,
                                const std::uint8_t* inMemory, Outputs& out, std::uint64_t& length) {
  const bool writesFile = !target.file.empty() || target.catalogue;
  window_->setLine(1, 14, 28, tx("Décompression  ..."));
  window_->repaintNow();
  EntryFailure expansion = EntryFailure::None;
  EntryFailure copy = EntryFailure::None;
  Crc32 crcOfExpansion;
  // A test writes nothing: the expanded bytes are only checked and counted.
  FileHandle& into = out.final;
  std::uint64_t expanded = 0;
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
    if (inMemory != nullptr) {
      const std::span<const std::uint8_t> stream(inMemory, locator.storedLength);
      if (writesFile) {
        ExpandMemoryToStream(stream, into, hooks);
      } else {
        ExpandMemoryToNothing(stream, expanded, hooks);
      }
    } else {
      // Expanded on a worker while the next pieces are read here.
      const ExpansionAsRead asRead =
          ExpansionAsRead::run(volumes_, locator.storedLength, writesFile ? &into : nullptr,
                               std::move(hooks.bytes), hooks.pump);
      copy = asRead.copy;
      expanded = asRead.expanded;
      if (asRead.codecFailed) {
        writeErrno_ = asRead.codecErrno;
        expansion = writesFile && noRoomLeft(writeErrno_) ? EntryFailure::WriteFailed
                                                          : EntryFailure::Damaged;
      }
    }
  } catch (const std::exception&) {
    writeErrno_ = errno;
    if (writesFile && noRoomLeft(errno)) {
      expansion = EntryFailure::WriteFailed;
    } else {
      expansion = EntryFailure::Damaged;
    }
  }
  // A form that could not be read is told as such, whatever the codec made of it.
  if (copy != EntryFailure::None) {
    out.discardAll();
    return copy;
  }
  if (target.crc && expansion == EntryFailure::None && crcOfExpansion.value() != *target.crc) {
    expansion = EntryFailure::Damaged;
  }
  if (expansion == EntryFailure::None) {
    length = writesFile ? out.final.length().value_or(0) : expanded;
  }
  window_->blankLine(1);
  window_->repaintNow();
  if (expansion != EntryFailure::None) out.final.discard();
  return expansion;
}

}  // namespace pavek
