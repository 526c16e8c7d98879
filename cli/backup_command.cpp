#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "backup_run.h"
#include "cli_ui.h"
#include "command.h"
#include "dos_path.h"
#include "drive_table.h"
#include "exit_status.h"
#include "file_services.h"
#include "option_parser.h"
#include "quiet_stdout.h"
#include "selection_list.h"
#include "shelf_drive.h"
#include "terminal.h"
#include "terminal_progress.h"
#include "volume_name.h"

namespace pavek::cli {

namespace fs = std::filesystem;

namespace {

constexpr char kSourceDrive = 'c';
constexpr char kTargetDrive = 'a';

int usageError(const std::string& message) {
  std::fprintf(stderr, "pavek-cli backup : %s\n", message.c_str());
  std::fputs(
      "usage: pavek-cli backup [--compress] [--protect] [--code-file FILE] [--tree] [--recurse]\n"
      "       [--quick-clear] [--name NAME] [--disk-size SIZE] [--quiet|--verbose] --to DIR "
      "PATH...\n",
      stderr);
  return kUsageStatus;
}

bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// The selection item of one command-line path below the source root, added the way a click in
// the browser adds it.
bool addPath(SelectionList& list, const fs::path& root, const fs::path& absolute) {
  const fs::path relative = absolute.lexically_relative(root);
  if (relative.empty() || relative == ".") {
    std::vector<DirEntry> entries;
    listDirectory(std::string(1, kSourceDrive) + ":\\*.*", attr::kDirectory, entries);
    for (const auto& e : entries) {
      const bool dir = (e.attributes & attr::kDirectory) != 0;
      list.AddEntry(std::string(1, kSourceDrive) + ":\\", dir ? "[" + e.name + "]" : e.name);
    }
    return true;
  }
  std::string parent = std::string(1, kSourceDrive) + ":\\";
  for (const auto& part : relative.parent_path()) parent += part.string() + "\\";
  const std::string name = relative.filename().string();
  const bool dir = fs::is_directory(absolute);
  list.AddEntry(parent, dir ? "[" + name + "]" : name);
  return true;
}

}  // namespace

int BackupCommand(Arguments arguments) {
  OptionParser options(
      {"--compress", "--protect", "--tree", "--recurse", "--quick-clear", "--quiet", "--verbose"},
      {"--code-file", "--name", "--disk-size", "--to"});
  if (!options.parse(arguments)) return usageError(options.error());
  if (options.has("--quiet") && options.has("--verbose")) {
    return usageError("--quiet et --verbose s'excluent");
  }
  if (!options.value("--to")) return usageError("--to DIR manque");
  if (options.positional().empty()) return usageError("aucun chemin à sauvegarder");
  if (options.has("--quick-clear") && options.has("--disk-size")) {
    return usageError("--quick-clear ne se combine pas avec --disk-size");
  }
  const std::string name = options.value("--name").value_or("pak");
  if (name.empty() || name.size() > 8 || name.find_first_of("/\\:*?") != std::string::npos) {
    return usageError("nom d'archive invalide (1 à 8 caractères, sans séparateur)");
  }
  std::optional<std::pair<std::uint64_t, std::uint32_t>> diskSize;
  if (auto size = options.value("--disk-size")) {
    diskSize = DriveTable::parseSize(*size);
    if (!diskSize || diskSize->first < 4096) return usageError("taille de disk invalide: " + *size);
  }

  std::error_code ec;
  const fs::path root = fs::current_path(ec);
  const fs::path target = fs::weakly_canonical(fs::absolute(*options.value("--to")), ec);
  if (ec || !fs::is_directory(target)) return usageError("le répertoire cible n'existe pas");
  if (options.has("--quick-clear") && within(root, target)) {
    return usageError("--quick-clear viderait le répertoire des sources");
  }
  std::vector<fs::path> sources;
  for (const auto& p : options.positional()) {
    const fs::path absolute = fs::absolute(p).lexically_normal();
    if (!within(absolute, root)) return usageError("chemin hors du répertoire courant: " + p);
    if (!fs::exists(fs::symlink_status(absolute))) return usageError("chemin introuvable: " + p);
    sources.push_back(absolute);
  }

  std::optional<std::string> code;
  if (options.has("--protect")) {
    if (!readCodeOption(options, code)) return kRefusedStatus;
    if (!code && !Terminal::present()) {
      return usageError("--protect demande --code-file FICHIER, faute de terminal");
    }
  }

  DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
  SelectionList list;
  for (const auto& source : sources) addPath(list, root, source);
  if (options.has("--recurse")) {
    list.ExpandAll();
  } else {
    list.ExpandOneLevel();
  }

  // With --disk-size the target is a shelf: every volume is written on a fresh simulated disk,
  // and a disk taken out is emptied into DIR, so all volumes end up side by side there.
  std::shared_ptr<ShelfDrive> shelf;
  if (diskSize) {
    shelf = std::make_shared<ShelfDrive>(target.string(), ShelfLayout::OneFolder);
    if (!shelf->ok()) {
      std::fputs("Erreur : impossible de préparer le disk dans le répertoire cible\n", stderr);
      return kFailedStatus;
    }
    DriveTable::setCurrent(
        DriveTable({Drive(kSourceDrive, root.string()),
                    Drive(kTargetDrive, shelf, diskSize->first, diskSize->second)}));
  } else {
    DriveTable::setCurrent(
        DriveTable({Drive(kSourceDrive, root.string()), Drive(kTargetDrive, target.string())}));
  }

  CliUi ui(code);
  if (!shelf) ui.setDiskReady([](int) { return false; });  // a new disk needs a person

  TerminalProgress progress(
      TerminalProgress::choose(options.has("--quiet"), options.has("--verbose")));
  ui.setProgress(&progress);
  std::vector<std::uint64_t> sizes;
  if (progress.active()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      sizes.push_back(fileSize(list.item(i).text).value_or(0));
    }
    std::uint64_t total = 0;
    for (const auto size : sizes) total += size;
    progress.start(total);
  }

  int status = 0;
  {
    QuietStdout quiet;  // the codec's dots and ratio reports are no output of this command
    std::vector<std::string> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) items.push_back(list.item(i).text);
    BackupRun backup(ui, {.basePath = volumeBasePath(kTargetDrive, name),
                          .driveLetter = kTargetDrive,
                          .protect = options.has("--protect"),
                          .compress = options.has("--compress"),
                          .quickClear = options.has("--quick-clear"),
                          .tree = options.has("--tree")});
    // The run repaints before each item and once before finishing: where the line moves on.
    // A compressed item is written twice, as a compressed copy and as the stored form.
    const bool compressing = options.has("--compress");
    std::size_t next = 0;
    backup.setRepaint([&] {
      if (!progress.active()) return;
      if (next > 0) progress.endItem();
      if (next < items.size())
        progress.beginItem(std::string_view(items[next]).substr(3), sizes[next],
                           compressing ? 2 * sizes[next] : sizes[next]);
      ++next;
    });
    const BackupOutcome outcome = backup.run(items);
    progress.clear();
    if (outcome.end != BackupEnd::Completed || !outcome.notAccessible.empty() ||
        !outcome.finished) {
      status = kFailedStatus;
    }
    if (!outcome.finished) std::fputs("Erreur : le backup n'a pu être terminé\n", stderr);
  }  // the set is finished here
  if (shelf) {
    if (!shelf->takeOut()) {
      std::fputs("Erreur : le dernier volume n'a pu être placé dans le répertoire cible\n", stderr);
      status = kFailedStatus;
    }
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
    shelf.reset();  // the drive's folder goes with it
  }
  return status;
}

}  // namespace pavek::cli
