#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// DOS paths "c:\dir\name.ext" over the drive table. A path that begins with "/" is a host path
// and passes through unchanged (temporary files live outside every drive). A host name may hold
// a backslash, which a DOS path writes as "/" (the one byte no host name holds).
class DosPath {
 public:
  // The host path of a DOS path. Each component is matched exactly, or else ignoring letter
  // case; a component that matches nothing is kept as written (so new files can be named).
  // nullopt for an unknown drive or a path that is not of the form "d:\...".
  static std::optional<std::string> toHost(std::string_view dosPath);
  // The host path of something to be created: the directories it goes into are matched as
  // toHost does, its own name is kept exactly, so that names differing only in case stay two.
  static std::optional<std::string> toHostCreating(std::string_view dosPath);
  // The host path with every component exactly as written, without looking whether it is
  // there (the drive's medium aside): what toHost answers whenever that path exists, so a
  // caller that finds it there needs no other look. nullopt as toHost.
  static std::optional<std::string> asWritten(std::string_view dosPath);
  // The host root of a DOS path's drive, as asWritten takes it; nullopt as asWritten.
  static std::optional<std::string> driveRoot(std::string_view dosPath);
  // asWritten with the drive's root given (driveRoot's answer): it asks neither the drive
  // table nor the file system, so any thread may call it.
  static std::optional<std::string> asWrittenUnder(const std::string& root,
                                                   std::string_view dosPath);
  // Calls look(hostPath) with asWritten's answer; when that fails with ENOENT or ENOTDIR,
  // once more with toHost's, which matches names whatever their case. Answers the last call's
  // result (false when there is no host path). One system call where the path is as written.
  template <typename Look>
  static bool lookAt(std::string_view dosPath, Look&& look);
  // The DOS path of a host path under one of the drives, components as stored on disk.
  static std::optional<std::string> fromHost(std::string_view hostPath);

  static bool isDosPath(std::string_view path);       // "d:\..." with a letter
  static char driveLetter(std::string_view dosPath);  // lower case, 0 when none
  // The part after the last backslash ("name.ext"); the whole text when there is none.
  static std::string_view fileName(std::string_view path);
  static std::string toLower(std::string_view text);                       // ASCII letters only
  static bool equalsIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters only

 private:
  // errno tells that a path as written is not there.
  static bool exactMissing();
  // The drive's root and the path's host components; false when there is no host path.
  static bool split(std::string_view dosPath, std::string& root, std::vector<std::string>& parts);
  // The host components of what follows a DOS path's drive; false when there is no host path.
  static bool splitParts(std::string_view dosPath, std::vector<std::string>& parts);
  static std::optional<std::string> resolve(std::string_view dosPath, bool exactLast);
};

template <typename Look>
bool DosPath::lookAt(std::string_view dosPath, Look&& look) {
  if (const auto exact = asWritten(dosPath)) {
    if (look(*exact)) return true;
    if (!exactMissing()) return false;
    const auto host = toHost(dosPath);
    return host && *host != *exact && look(*host);
  }
  return false;
}

}  // namespace pavek
