#pragma once

#include <string>
#include <utility>

namespace pavek {

// What the engine tells its caller happened, as a value beside the French text it shows: a
// caller acts on the kind and its fields, never on the wording. New kinds go at the end.
enum class NoticeKind {
  CatalogueDamaged,         // the catalogue of the set cannot be extracted
  EntryDamaged,             // an entry's stored form is damaged: it is not restored
  EntryUnknownMethod,       // an entry is stored in a way the reader does not know
  DestinationNotCreatable,  // an entry's destination cannot be created or replaced
  EntryWriteFailed,         // writing an entry's destination failed
  TemporaryUnavailable,     // the temporary directory cannot be used
  NotASet,                  // the file taken is no readable set
  CodeRefused,              // the typed code does not match the set
  ItemNotAccessible,        // a backup item cannot be stored
  BackupStopped,            // the user stopped the backup
  VolumeNotCreatable,       // a volume file cannot be created on the disk
  VolumeWriteFailed,        // writing a volume failed
  JournalWriteFailed,       // the work file of the running backup cannot be kept
  VolumeLimit,              // the set would need more than 999 disks
  SetNotFinished,           // the disk for the catalogue was refused
  EntryOverSetVolume,       // an entry would replace a volume of the set being read
  EntryWithoutFileName,     // an entry with data names no file: it is not restored
};

struct Notice {
  Notice(NoticeKind kind, std::string entry = {}, int volume = 0, int cause = 0)
      : kind(kind), entry(std::move(entry)), volume(volume), cause(cause) {}

  NoticeKind kind;
  std::string entry;  // the entry or item it is about, as the engine names it; empty if none
  int volume = 0;     // the volume it is about; 0 if none
  int cause = 0;      // the errno of the failure when the engine has it; 0 otherwise
};

}  // namespace pavek
