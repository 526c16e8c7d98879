/*
 * Decides whether a folder may be emptied by comparing resolved paths. checkClear() tests for the
 * root, then the home directories, then each source in order, and the first refusal found is
 * returned.
 */
#include "engine/clear_guard.h"

#include "platform/home_directories.h"
#include "platform/path_within.h"

#include <cstdlib>
#include <filesystem>

namespace pavek {

namespace fs = std::filesystem;

namespace {

// weakly_canonical also takes a path whose last parts do not exist; if it fails, the path is only
// normalized as text, with links left in.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path whole = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path).lexically_normal() : whole;
}

// The path with its directory resolved but its last component kept: a link itself.
fs::path resolvedParent(const fs::path& path) {
  const fs::path absolute = fs::absolute(path).lexically_normal();
  // The root, or a path ending in a slash, has no last component to keep.
  if (!absolute.has_filename()) return resolved(absolute);
  return resolved(absolute.parent_path()) / absolute.filename();
}

}  // namespace

ClearVerdict checkClear(std::string_view folder, const std::vector<std::string>& sources) {
  const fs::path cleared = resolved(fs::path(folder));
  if (cleared == cleared.root_path()) return {ClearRefusal::FileSystemRoot, {}};
  for (const std::string& home : homeDirectories()) {
    if (pathWithin(resolved(home), cleared)) return {ClearRefusal::HomeDirectory, {}};
  }
  for (const std::string& source : sources) {
    // If /a/link names /b/x, clearing /a is caught by the first form and clearing /b by the
    // second.
    for (const fs::path& form : {resolvedParent(source), resolved(source)}) {
      if (form == cleared) return {ClearRefusal::IsSource, source};
      if (pathWithin(form, cleared)) return {ClearRefusal::HoldsSource, source};
      if (pathWithin(cleared, form)) return {ClearRefusal::InsideSource, source};
    }
  }
  return {};
}

}  // namespace pavek
