/*
 * Keeps each usable pattern without its leading slashes, beside a flag saying whether it had one,
 * and rebuilds the compiled matchers from both after every change, so add and setAnchored may come
 * in either order. A path is left out as soon as one matcher takes it; DOS texts are first turned
 * into the relative "/" form. Cache folders are recognised separately, by the first bytes of their
 * tag file.
 */
#include "selection/exclude_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pavek {

void ExcludeRules::add(std::string_view pattern) {
  if (pattern.empty()) return;
  // Stored before the check for a bare "/", so patterns() reports that one too and positions in
  // texts_ and patterns_ may differ.
  texts_.emplace_back(pattern);
  const bool rooted = pattern.front() == '/';
  while (!pattern.empty() && pattern.front() == '/') pattern.remove_prefix(1);
  if (pattern.empty()) return;  // "/" alone would leave out everything: it names no path below
  patterns_.emplace_back(pattern);
  anchoredOnes_.push_back(rooted);
  compile();
}

void ExcludeRules::setAnchored(bool on) {
  anchored_ = on;
  compile();
}

void ExcludeRules::compile() {
  compiled_.clear();
  // One index must name the same pattern in patterns_ and anchoredOnes_, so the two have to grow
  // together.
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    compiled_.emplace_back(patterns_[i],
                           PathPattern::Options{.anchored = anchored_ || anchoredOnes_[i]});
  }
}

bool ExcludeRules::excludes(std::string_view relative, bool directory) const {
  return std::any_of(compiled_.begin(), compiled_.end(),
                     [&](const PathPattern& p) { return p.matches(relative, directory); });
}

bool ExcludeRules::excludesItem(std::string_view dosPath, bool directory) const {
  if (patterns_.empty()) return false;
  std::string relative(dosPath.size() > 3 ? dosPath.substr(3) : std::string_view{});
  while (!relative.empty() && relative.back() == '\\') {
    relative.pop_back();
    // A final backslash marks a folder whatever the caller passed: "c:\src\" becomes "src" with
    // directory true.
    directory = true;
  }
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return !relative.empty() && excludes(relative, directory);
}

bool ExcludeRules::isCacheDirectory(const std::string& hostDirectory) {
  const std::string tag = hostDirectory + "/" + std::string(kCacheTag);
  // O_NONBLOCK keeps the open from waiting when the tag is a named pipe without a writer.
  const int fd = ::open(tag.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[kCacheSignature.size()];
  std::size_t got = 0;
  // A read may bring less than asked; a file shorter than the signature leaves got too small and
  // is no tag.
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == sizeof head && std::memcmp(head, kCacheSignature.data(), sizeof head) == 0;
}

std::vector<std::string> ExcludeRules::parseLines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\v' || line.back() == '\f')) {
      line.remove_suffix(1);
    }
    if (!line.empty()) out.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace pavek
