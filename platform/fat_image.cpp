/*
 * Works on a floppy image by running mtools commands and judging their exit status and printed
 * text. Each command goes through runTool, which on failure has say reduce the tool's output to
 * one line for the caller's error text. Names, free space and cluster size are parsed out of that
 * output. Nothing is cached: each call asks the image anew.
 */
#include "platform/fat_image.h"

#include <sys/stat.h>

#include "platform/tool_runner.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

struct FloppyFormat {
  unsigned kilobytes;
  std::uint64_t freeBytes;  // of the freshly formatted disk
};
// A 1440 disk has 2880 sectors of 512 bytes; the boot sector, both FATs and the root folder take
// 33, which leaves 2847 * 512 = 1457664.
constexpr FloppyFormat kFormats[] = {
    {360, 362496}, {720, 730112}, {1200, 1213952}, {1440, 1457664}, {2880, 2931712}};

void say(std::string* error, const ToolRunner::Result& r, const std::string& tool) {
  if (error == nullptr) return;
  if (!r.started) {
    *error =
        fillIn(tx("%1 est introuvable (paquet %2)"), tool,
               tool.rfind("mkfs", 0) == 0 || tool.rfind("fsck", 0) == 0 ? "dosfstools" : "mtools");
    return;
  }
  // stdout serves when stderr is silent. Trailing newlines go first, so that the last line kept
  // below is the message and not an empty one.
  std::string text = r.err.empty() ? r.out : r.err;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (const std::size_t cut = text.rfind('\n'); cut != std::string::npos) {
    text = text.substr(cut + 1);
  }
  *error = text.empty() ? fillIn(tx("%1 a échoué"), tool) : text;
}

ToolRunner::Result runTool(const std::string& tool, const std::vector<std::string>& args,
                           std::string* error) {
  ToolRunner::Result r = ToolRunner::run(tool, args);
  if (!r.ok()) say(error, r, tool);
  return r;
}

// "  1 457 664 bytes free" -> 1457664.
std::optional<std::uint64_t> freeBytesOf(const std::string& listing) {
  // Searched from the end, then back to the start of that line. Grouping marks between digits are
  // skipped; any other character makes the answer nullopt.
  const std::size_t at = listing.rfind(" bytes free");
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = listing.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  std::uint64_t value = 0;
  bool any = false;
  for (std::size_t i = start; i < at; ++i) {
    const char c = listing[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      any = true;
    } else if (c != ' ' && c != ',' && c != '.' && c != '\'') {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  return value;
}

// "cluster size: 2 sectors" -> 2.
std::optional<std::uint64_t> numberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::uint64_t value = 0;
  bool any = false;
  // The bound keeps the value small: below 1048576 it takes at most one more digit, so it ends at
  // 10485759 at most, and the product of two such values in space() fits 64 bits.
  for (std::size_t i = at + label.size(); i < text.size() && value < (1u << 20); ++i) {
    const char c = text[i];
    if (c == ' ' && !any) continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

std::string inRoot(const std::string& name) {
  return "::/" + name;
}

}  // namespace

bool FatImage::toolsPresent() {
  for (const char* tool : {"mformat", "mcopy", "mdir", "mdel", "mattrib", "minfo"}) {
    if (ToolRunner::find(tool).empty()) return false;
  }
  return true;
}

// The match is exact: 1457664 gives 1440, but one used cluster less, 1457152, gives 0.
unsigned FatImage::kilobytesOf(std::uint64_t freeBytes) {
  for (const auto& f : kFormats) {
    if (f.freeBytes == freeBytes) return f.kilobytes;
  }
  return 0;
}

bool FatImage::format(const std::string& path, unsigned kilobytes, std::string* error) {
  bool known = false;
  for (const auto& f : kFormats) known = known || f.kilobytes == kilobytes;
  struct stat st {};
  // lstat also sees a link that leads nowhere, so such a name counts as taken.
  if (!known || path.empty() || path.front() != '/' || ::lstat(path.c_str(), &st) == 0) {
    if (error != nullptr) *error = tx("format ou fichier d'image invalide");
    return false;
  }
  // -C makes the file and fails when it exists: an image is never formatted over.
  return runTool("mformat", {"-C", "-f", std::to_string(kilobytes), "-i", path, "::"}, error).ok();
}

std::optional<std::vector<FatImage::Entry>> FatImage::list(std::string* error) const {
  const auto r = runTool("mdir", {"-a", "-b", "-i", path_, "::/"}, error);
  if (!r.ok()) {
    // An empty root folder is no error ("No files", or nothing at all, with status 0 or 1).
    if (r.started && r.err.empty()) return std::vector<Entry>{};
    // runTool has already filled error here, so callers must go by the returned list and not by
    // the text.
    if (r.started && r.err.find("File \"::/\" not found") != std::string::npos) {
      return std::vector<Entry>{};
    }
    return std::nullopt;
  }
  std::vector<Entry> out;
  std::size_t start = 0;
  while (start < r.out.size()) {
    std::size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (line.rfind("::/", 0) != 0) continue;
    line = line.substr(3);
    Entry e;
    if (!line.empty() && line.back() == '/') {
      line.pop_back();
      e.directory = true;
    }
    // ::/SUB/ has become SUB with directory set. An empty rest is the root itself and an inner
    // slash a deeper path; neither is an entry here.
    if (line.empty() || line.find('/') != std::string::npos) continue;
    e.name = std::move(line);
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<FatImage::Space> FatImage::space(std::string* error) const {
  const auto listing = runTool("mdir", {"-a", "-i", path_, "::/"}, error);
  // A nonzero status alone does not end this: the free count in the text decides.
  if (!listing.started) return std::nullopt;
  const auto free = freeBytesOf(listing.out);
  if (!free) {
    if (error != nullptr && listing.ok()) *error = tx("place libre illisible");
    return std::nullopt;
  }
  const auto info = runTool("minfo", {"-i", path_, "::"}, error);
  if (!info.ok()) return std::nullopt;
  const auto sector = numberAfter(info.out, "sector size:");
  const auto sectors = numberAfter(info.out, "cluster size:");
  // Sectors of 512 bytes, 2 per cluster, give 1024. The upper limit also means the cast to 32 bits
  // below loses nothing.
  if (!sector || !sectors || *sector == 0 || *sectors == 0 || *sector * *sectors > 65536) {
    if (error != nullptr) *error = tx("géométrie illisible");
    return std::nullopt;
  }
  return Space{*free, static_cast<std::uint32_t>(*sector * *sectors)};
}

bool FatImage::copyIn(const std::string& hostFile, const std::string& name,
                      std::string* error) const {
  // -D o: a file of that name is replaced, never asked about; -m keeps its time.
  return runTool("mcopy", {"-D", "o", "-m", "-i", path_, hostFile, inRoot(name)}, error).ok();
}

bool FatImage::copyOut(const std::string& name, const std::string& hostFile,
                       std::string* error) const {
  // -n replaces an existing host file without asking, as no one is there to answer.
  return runTool("mcopy", {"-n", "-m", "-i", path_, inRoot(name), hostFile}, error).ok();
}

bool FatImage::remove(const std::string& name, std::string* error) const {
  // mdel asks before it removes a read-only file, so the attribute is cleared first. A failure
  // here is ignored: mdel's answer decides.
  runTool("mattrib", {"-r", "-i", path_, inRoot(name)}, nullptr);
  return runTool("mdel", {"-i", path_, inRoot(name)}, error).ok();
}

}  // namespace pavek
