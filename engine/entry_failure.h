#pragma once

namespace pavek {

// Why an entry (or the catalogue) could not be restored or tested; None when it could.
// The reader tells the user, then answers it from LastFailure().
enum class EntryFailure {
  None,
  Stopped,
  Damaged,        // the stored form is cut short, missing, does not expand or has the wrong length
  UnknownMethod,  // stored in a way this reader does not know
  NotCreatable,   // the destination cannot be created or replaced
  WriteFailed,    // writing the destination failed (a full disk, for example)
  TemporaryFull,  // the temporary directory has no room (or cannot be used)
  SetVolume,      // the destination is a volume of the set being read
  NoFileName,     // an entry with data whose name gives no file name (".", "", "\\")
};

}  // namespace pavek
