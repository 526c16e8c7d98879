#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/drive_table.h"
#include "platform/unique_dir.h"

namespace pavek {

namespace {

bool entryExists(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0;
}

// The stored name in directory dir matching name ignoring case; the smallest in byte order when
// several do, so the answer does not depend on the directory's order.
std::optional<std::string> matchIgnoringCase(const std::string& dir, std::string_view name) {
  const UniqueDir d(::opendir(dir.c_str()));
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view stored = e->d_name;
    if (stored == "." || stored == "..") continue;
    if (DosPath::equalsIgnoringCase(stored, name) && (!best || stored < *best))
      best = std::string(stored);
  }
  return best;
}

bool isDirectoryHost(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinHost(const std::string& dir, std::string_view name) {
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

}  // namespace

bool DosPath::isDosPath(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '\\');
}

char DosPath::driveLetter(std::string_view dosPath) {
  if (!isDosPath(dosPath)) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(dosPath[0])));
}

std::optional<std::string> DosPath::toHost(std::string_view dosPath) {
  return resolve(dosPath, false);
}

std::optional<std::string> DosPath::toHostCreating(std::string_view dosPath) {
  return resolve(dosPath, true);
}

bool DosPath::exactMissing() {
  return errno == ENOENT || errno == ENOTDIR;
}

std::optional<std::string> DosPath::asWritten(std::string_view dosPath) {
  if (!dosPath.empty() && dosPath.front() == '/') return std::string(dosPath);
  const auto root = driveRoot(dosPath);
  if (!root) return std::nullopt;
  return asWrittenUnder(*root, dosPath);
}

std::optional<std::string> DosPath::driveRoot(std::string_view dosPath) {
  if (!isDosPath(dosPath)) return std::nullopt;
  const Drive* drive = DriveTable::current().find(dosPath[0]);
  if (drive != nullptr && drive->media && (drive->root.empty() || !isDirectoryHost(drive->root))) {
    // The medium was taken out or put in since the drive was last found.
    DriveTable::resolve(drive->letter, {DiskWanted::kAsItIs, false, {}, false});
    drive = DriveTable::current().find(dosPath[0]);
  }
  if (drive == nullptr || drive->root.empty()) return std::nullopt;  // no medium in the drive
  return drive->root;
}

std::optional<std::string> DosPath::asWrittenUnder(const std::string& root,
                                                   std::string_view dosPath) {
  if (!dosPath.empty() && dosPath.front() == '/') return std::string(dosPath);
  std::vector<std::string> parts;
  if (!isDosPath(dosPath) || !splitParts(dosPath, parts)) return std::nullopt;
  std::string whole = root;
  for (const auto& part : parts) {
    if (whole != "/") whole += '/';
    whole += part;
  }
  return whole;
}

bool DosPath::split(std::string_view dosPath, std::string& root, std::vector<std::string>& parts) {
  const auto drive = driveRoot(dosPath);
  if (!drive) return false;
  root = *drive;
  return splitParts(dosPath, parts);
}

bool DosPath::splitParts(std::string_view dosPath, std::vector<std::string>& parts) {
  std::string_view rest = dosPath.size() > 3 ? dosPath.substr(3) : std::string_view{};
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the drive's root
      continue;
    }
    // A NUL would cut the host name short.
    if (part.find('\0') != std::string_view::npos) return false;
    // A slash stands for a backslash inside a host name, which a DOS path cannot hold as
    // itself; so one DOS name stays one host name.
    std::string name(part);
    std::replace(name.begin(), name.end(), '/', '\\');
    parts.push_back(std::move(name));
  }
  return true;
}

std::optional<std::string> DosPath::resolve(std::string_view dosPath, bool exactLast) {
  if (!dosPath.empty() && dosPath.front() == '/') return std::string(dosPath);
  std::vector<std::string> parts;
  std::string host;
  if (!split(dosPath, host, parts)) return std::nullopt;
  // The common case in one look: the path exists exactly as written, so every component does.
  std::string whole = host;
  for (const auto& part : parts) whole = joinHost(whole, part);
  if (entryExists(whole)) return whole;
  bool matching = true;  // below a component that matched nothing, nothing can match
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string exact = joinHost(host, part);
    // What is created gets its exact name: only the folders it goes into are matched.
    if (exactLast && i + 1 == parts.size()) matching = false;
    if (matching && !entryExists(exact)) {
      if (auto stored = matchIgnoringCase(host, part)) {
        host = joinHost(host, *stored);
        continue;
      }
      matching = false;
    }
    host = std::move(exact);
  }
  return host;
}

std::optional<std::string> DosPath::fromHost(std::string_view hostPath) {
  std::string path(hostPath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const Drive* best = nullptr;
  for (const auto& d : DriveTable::current().drives()) {
    const std::string& root = d.root;
    if (root.empty()) continue;
    const bool under =
        path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         (root == "/" || path[root.size()] == '/'));
    if (under && (best == nullptr || root.size() > best->root.size())) best = &d;
  }
  if (best == nullptr) return std::nullopt;
  std::string rest = path.substr(std::min(path.size(), best->root.size()));
  while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
  for (char& c : rest) {
    if (c == '/') {
      c = '\\';
    } else if (c == '\\') {
      c = '/';  // a backslash inside a name
    }
  }
  return std::string(1, best->letter) + ":\\" + rest;
}

std::string_view DosPath::fileName(std::string_view path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool DosPath::equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string DosPath::toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace pavek
