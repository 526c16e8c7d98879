#include "drive_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace pavek {

namespace {

std::string trimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Mount points directly below the given directories, in name order.
std::vector<std::string> removableMedia() {
  std::vector<std::string> found;
  const char* user = std::getenv("USER");
  std::vector<std::string> bases;
  if (user != nullptr && *user != '\0') {
    bases.push_back(std::string("/media/") + user);
    bases.push_back(std::string("/run/media/") + user);
  }
  bases.push_back("/mnt");
  for (const auto& base : bases) {
    std::error_code ec;
    std::vector<std::string> here;
    struct stat baseStat {};
    if (::stat(base.c_str(), &baseStat) != 0) continue;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      struct stat st {};
      const std::string p = entry.path().string();
      if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (st.st_dev != baseStat.st_dev) here.push_back(p);  // a mounted medium
    }
    std::sort(here.begin(), here.end());
    found.insert(found.end(), here.begin(), here.end());
  }
  return found;
}

std::string dataDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return trimSlashes(xdg) + "/pavek";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.local/share/pavek";
}

DriveTable g_current;
bool g_currentSet = false;
std::mutex g_currentMutex;

}  // namespace

DriveTable::DriveTable(std::vector<Drive> drives) : drives_(std::move(drives)) {
  for (auto& d : drives_) {
    d.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(d.letter)));
    d.root = trimSlashes(d.root);
  }
  std::stable_sort(drives_.begin(), drives_.end(),
                   [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  drives_.erase(std::unique(drives_.begin(), drives_.end(),
                            [](const Drive& a, const Drive& b) { return a.letter == b.letter; }),
                drives_.end());
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> DriveTable::parseSize(
    std::string_view text) {
  const std::string t = lowerAscii(text);
  struct Format {
    const char* name;
    std::uint64_t bytes;
    std::uint32_t cluster;
  };
  static constexpr Format kFormats[] = {{"360k", 362496, 1024},
                                        {"720k", 730112, 1024},
                                        {"1.2m", 1213952, 512},
                                        {"1.44m", 1457664, 512},
                                        {"2.88m", 2931712, 1024}};
  for (const auto& f : kFormats) {
    if (t == f.name) return std::make_pair(f.bytes, f.cluster);
  }
  if (t.empty() || t.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return std::make_pair(value, std::uint32_t{512});
}

std::optional<DriveTable> DriveTable::parse(std::string_view text, std::string* error) {
  std::vector<Drive> drives;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
      fail(error, "entrée invalide \"" + std::string(item) + "\" (attendu lettre=répertoire)");
      return std::nullopt;
    }
    Drive d;
    d.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(item[0])));
    std::string_view path = item.substr(2);
    if (auto at = path.rfind('@'); at != std::string_view::npos && at + 1 < path.size() &&
                                   std::isdigit(static_cast<unsigned char>(path[at + 1]))) {
      auto size = parseSize(path.substr(at + 1));
      if (!size || size->first == 0) {
        fail(error, "taille invalide \"" + std::string(path.substr(at + 1)) + "\"");
        return std::nullopt;
      }
      d.capacity = size->first;
      d.clusterSize = size->second;
      path = path.substr(0, at);
    }
    if (path.empty() || path.front() != '/') {
      fail(error, "le lecteur " + std::string(1, d.letter) + ": doit être un chemin absolu");
      return std::nullopt;
    }
    for (const auto& other : drives) {
      if (other.letter == d.letter) {
        fail(error, "le lecteur " + std::string(1, d.letter) + ": est donné deux fois");
        return std::nullopt;
      }
    }
    d.root = trimSlashes(std::string(path));
    drives.push_back(std::move(d));
  }
  if (drives.empty()) {
    fail(error, "aucun lecteur");
    return std::nullopt;
  }
  return DriveTable(std::move(drives));
}

DriveTable DriveTable::fromEnvironment(std::string* error) {
  if (const char* text = std::getenv("PAVEK_DRIVES"); text != nullptr && *text != '\0') {
    if (auto table = parse(text, error)) return *table;
  }
  std::vector<Drive> drives;
  const char* home = std::getenv("HOME");
  drives.push_back(Drive{'c', home != nullptr && *home == '/' ? home : "/", std::nullopt, 512});
  auto media = removableMedia();
  if (!media.empty()) {
    drives.push_back(Drive{'a', media[0], std::nullopt, 512});
    if (media.size() > 1) drives.push_back(Drive{'b', media[1], std::nullopt, 512});
  } else {
    const std::string folder = dataDirectory() + "/disk-a";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    drives.push_back(Drive{'a', folder, std::uint64_t{1457664}, 512});
  }
  return DriveTable(std::move(drives));
}

const Drive* DriveTable::find(char letter) const {
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (const auto& d : drives_) {
    if (d.letter == l) return &d;
  }
  return nullptr;
}

std::vector<std::string> DriveTable::driveEntries() const {
  std::vector<std::string> entries;
  for (const auto& d : drives_) entries.push_back(std::string("[-") + d.letter + "-]");
  return entries;
}

const DriveTable& DriveTable::current() {
  std::lock_guard lock(g_currentMutex);
  if (!g_currentSet) {
    g_current = fromEnvironment();
    g_currentSet = true;
  }
  return g_current;
}

void DriveTable::setCurrent(DriveTable table) {
  std::lock_guard lock(g_currentMutex);
  g_current = std::move(table);
  g_currentSet = true;
}

}  // namespace pavek
