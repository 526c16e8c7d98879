#pragma once

#include <string>
#include <string_view>

namespace pavek {

class ExcludeRules;

// The exclusions applied to the entries of one directory as it is read: asked with each name
// before anything is opened. Without rules it keeps everything.
class ScanFilter {
 public:
  // dos is the directory's item text ending in a backslash ("c:\src\"), host the same folder.
  ScanFilter(const ExcludeRules* rules, std::string_view dos, const std::string& host);

  bool keeps(std::string_view name, bool directory) const;

 private:
  const ExcludeRules* rules_;
  std::string relative_;  // the directory below the root, "src/", or empty
  bool onlyTag_ = false;  // a cache folder: its tag alone is taken
};

}  // namespace pavek
