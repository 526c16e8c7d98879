#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "command.h"
#include "exit_status.h"
#include "file_services.h"
#include "option_parser.h"
#include "set_opening.h"
#include "stop_signals.h"
#include "terminal_progress.h"

namespace pavek::cli {

namespace fs = std::filesystem;

namespace {

// A scratch folder for the extracted entries, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-test-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~Scratch() { clear(true); }
  const std::string& path() const { return path_; }
  void clear(bool all = false) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    if (all) {
      fs::remove_all(path_, ec);
      return;
    }
    for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
  }

 private:
  std::string path_;
};

std::uint64_t treeBytes(const std::string& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  }
  return bytes;
}

}  // namespace

int TestCommand(Arguments arguments) {
  OptionParser options({"--quiet", "--verbose"}, {"--code-file"});
  if (!options.parse(arguments) || options.positional().size() != 1 ||
      (options.has("--quiet") && options.has("--verbose"))) {
    if (!options.error().empty())
      std::fprintf(stderr, "pavek-cli test : %s\n", options.error().c_str());
    std::fputs("usage: pavek-cli test [--code-file FILE] [--quiet|--verbose] LASTVOL\n", stderr);
    return kUsageStatus;
  }
  StopSignals::takeStops(true);
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  Scratch scratch;
  if (scratch.path().empty()) {
    std::fputs("Erreur : impossible de créer un répertoire de travail\n", stderr);
    return kFailedStatus;
  }
  // Made before the set, so it outlives the reader that pumps it.
  TerminalProgress progress(
      TerminalProgress::choose(options.has("--quiet"), options.has("--verbose")));
  SetOpening set(options.positional()[0], scratch.path());
  int status = set.open(code);
  if (status == kRefusedStatus || StopSignals::requested()) return status;

  QuietStdout quiet;
  set.setEntryFolder(scratch.path());
  set.ui().setProgress(&progress);
  std::uint64_t total = 0;
  for (const auto& e : set.entries()) total += e.locator.storedLength;
  progress.start(total);
  std::size_t bad = 0;
  for (const auto& e : set.entries()) {
    set.setCurrentEntry(&e);
    // A compressed entry is written twice: the stored form, then the expanded file.
    const std::uint64_t expanded = e.status.st_size > 0
                                       ? static_cast<std::uint64_t>(e.status.st_size)
                                       : e.locator.storedLength;
    progress.beginItem(e.name, e.locator.storedLength,
                       e.locator.storedLength + (e.locator.method == 1 ? expanded : 0));
    const ExtractResult result =
        set.reader().ExtractEntry(e.locator, e.name, set.destinationDirectory(), 1, nullptr);
    progress.endItem();
    if (result == ExtractResult::Stopped && StopSignals::requested()) {
      progress.clear();
      std::fputs("Erreur : Test interrompu\n", stderr);
      return kFailedStatus;
    }
    bool whole = result == ExtractResult::Done;
    // Only sets written here carry the source's length in each entry.
    if (whole && set.origin() == 'P' && e.name.back() != '\\') {
      whole = treeBytes(scratch.path()) == static_cast<std::uint32_t>(e.status.st_size);
    }
    if (!whole) {
      progress.clear();
      std::fprintf(stderr, "Erreur : %s n'est pas intact.\n", e.name.c_str());
      ++bad;
    }
    scratch.clear();
  }
  progress.clear();
  std::fprintf(stderr, "%zu entrée(s) vérifiée(s), %zu en erreur.\n", set.entries().size(), bad);
  return bad != 0 ? kFailedStatus : status;
}

}  // namespace pavek::cli
