#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "selection/path_pattern.h"

namespace pavek {

// What a backup leaves out: paths matching any of its patterns (below the source drive's root,
// written with "/"), and with excludeCaches the contents of folders tagged as caches, the
// folder and its tag kept (a file CACHEDIR.TAG beginning with the cache signature). The
// expansions and the tree walk ask it before they read anything, so a path left out is never
// opened or listed.
class ExcludeRules {
 public:
  static constexpr std::string_view kCacheTag = "CACHEDIR.TAG";
  static constexpr std::string_view kCacheSignature = "Signature: 8a477f597d28d172789f06886806bc55";

  ExcludeRules() = default;
  // A pattern beginning with "/" is anchored at the root; the others match at any depth.
  void add(std::string_view pattern);
  void setExcludeCaches(bool on) { excludeCaches_ = on; }
  // Every pattern anchored, as tar's --anchored.
  void setAnchored(bool on);

  bool empty() const { return patterns_.empty() && !excludeCaches_; }
  bool excludeCaches() const { return excludeCaches_; }
  const std::vector<std::string>& patterns() const { return texts_; }

  // Whether relative ("dir/name") is left out; directory says it names a folder.
  bool excludes(std::string_view relative, bool directory) const;
  // The same for a DOS item text ("c:\dir\name"): the part below the drive's root.
  bool excludesItem(std::string_view dosPath, bool directory) const;
  // Whether only the cache tag is taken from the host folder hostDirectory.
  bool keepsOnlyTag(const std::string& hostDirectory) const {
    return excludeCaches_ && isCacheDirectory(hostDirectory);
  }
  static bool isCacheDirectory(const std::string& hostDirectory);

  // The patterns of a file of patterns: one a line, trailing blanks dropped, empty lines
  // skipped (as tar reads -X files).
  static std::vector<std::string> parseLines(std::string_view text);

 private:
  void compile();

  std::vector<std::string> texts_;
  std::vector<std::string> patterns_;  // as given, anchored ones without their "/"
  std::vector<bool> anchoredOnes_;
  std::vector<PathPattern> compiled_;
  bool excludeCaches_ = false;
  bool anchored_ = false;
};

}  // namespace pavek
