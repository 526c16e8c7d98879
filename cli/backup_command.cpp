#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/backup_report.h"
#include "cli/backup_sources.h"
#include "cli/backup_target.h"
#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/since_sets.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "cli/terminal_progress.h"
#include "cli/unreadable_sources.h"
#include "engine/archive_name_rule.h"
#include "engine/backup_run.h"
#include "engine/clear_guard.h"
#include "engine/disk_estimate.h"
#include "engine/increment_choice.h"
#include "engine/set_format.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/fat_image.h"
#include "platform/file_services.h"
#include "platform/path_within.h"
#include "platform/private_temporary_directory.h"
#include "platform/ui_text.h"
#include "selection/selection_list.h"

namespace pavek::cli {

namespace fs = std::filesystem;

namespace {

constexpr char kSourceDrive = BackupTarget::kSourceDrive;
constexpr char kTargetDrive = BackupTarget::kTargetDrive;
constexpr int kGoOn = BackupTarget::kGoOn;
// The smallest simulated disk taken: room for a volume's identifier, a few blocks and the end
// record.
constexpr std::uint64_t kSmallestDisk = 4096;

int usageError(const std::string& message) {
  return HelpText::usageError("backup", message);
}

int refuse(const std::string& message) {
  std::fputs(fillIn(tx("pavek-cli backup : %1\n"), message).c_str(), stderr);
  return kUsageStatus;
}

// A volume file of the set called name in folder (NAME.001 ... NAME.999, letter case aside).
std::optional<std::string> volumeOfSet(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const std::string stem = DosPath::toLower(name) + ".";
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const std::string lower = DosPath::toLower(file);
    if (lower.size() != stem.size() + 3 || lower.compare(0, stem.size(), stem) != 0) continue;
    const std::string digits = lower.substr(stem.size());
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits != "000") {
      return file;
    }
  }
  return std::nullopt;
}

// The selection item of one command-line path below the source root, added the way a click in
// the browser adds it.
// A path that the rules exclude is not added, and so never read. Keeping every kind, a link
// named here is stored as a link, never walked.
bool addPath(SelectionList& list, const fs::path& root, const fs::path& absolute,
             const ExcludeRules* rules, bool everyKind) {
  const fs::path relative = absolute.lexically_relative(root);
  if (relative.empty() || relative == ".") {
    std::vector<DirEntry> entries;
    // Keeping every kind, links, FIFOs and devices are listed too (the listing's "system"
    // entries), as the walk below a folder lists them.
    const std::uint8_t mask =
        everyKind ? attr::kDirectory | attr::kSystem | attr::kHidden : attr::kDirectory;
    listDirectory(std::string(1, kSourceDrive) + ":\\*.*", mask, entries);
    const bool onlyTag = rules != nullptr && rules->keepsOnlyTag(root.string());
    for (const auto& e : entries) {
      bool dir = (e.attributes & attr::kDirectory) != 0;
      if (everyKind) {
        // A link to a folder is stored as a link, never walked.
        std::string host = e.name;
        std::replace(host.begin(), host.end(), '/', '\\');
        std::error_code ec;
        dir = fs::is_directory(fs::symlink_status(root / host, ec));
      }
      if (rules != nullptr && (rules->excludes(e.name, dir) ||
                               (onlyTag && (dir || e.name != ExcludeRules::kCacheTag)))) {
        continue;
      }
      list.AddEntry(std::string(1, kSourceDrive) + ":\\", dir ? "[" + e.name + "]" : e.name);
    }
    return true;
  }
  // A backslash inside a host name is a "/" in a DOS path.
  auto dosName = [](std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  };
  std::string parent = std::string(1, kSourceDrive) + ":\\";
  for (const auto& part : relative.parent_path()) parent += dosName(part.string()) + "\\";
  const std::string name = dosName(relative.filename().string());
  std::error_code ec;
  const bool dir =
      everyKind ? fs::is_directory(fs::symlink_status(absolute, ec)) : fs::is_directory(absolute);
  if (rules != nullptr && rules->excludes(relative.generic_string(), dir)) return false;
  list.AddEntry(parent, dir ? "[" + name + "]" : name);
  return true;
}

// Why --quick-clear must not empty the target; nullopt when it may.
std::optional<std::string> quickClearRefusal(const std::string& target,
                                             const std::vector<std::string>& sources) {
  const ClearVerdict verdict = checkClear(target, sources);
  switch (verdict.refusal) {
    case ClearRefusal::None:
      return std::nullopt;
    case ClearRefusal::IsSource:
      return fillIn(tx("--quick-clear viderait %1, qui est la source %2"), target, verdict.source);
    case ClearRefusal::HoldsSource:
      return fillIn(tx("--quick-clear viderait %1, qui contient la source %2"), target,
                    verdict.source);
    case ClearRefusal::InsideSource:
      return fillIn(tx("--quick-clear viderait %1, qui est dans la source %2"), target,
                    verdict.source);
    case ClearRefusal::HomeDirectory:
      return fillIn(tx("--quick-clear viderait %1 : le répertoire personnel n'est jamais vidé"),
                    target);
    case ClearRefusal::FileSystemRoot:
      return fillIn(tx("--quick-clear viderait %1 : la racine du système n'est jamais vidée"),
                    target);
  }
  return std::nullopt;
}

// The number of disks the set will take at most, said on a terminal before the first disk is
// asked for.
void tellDiskEstimate(const std::vector<std::string>& items, bool tree, bool compress,
                      std::uint32_t codeLength, const DiskGeometry& disk) {
  BackupSize size{.codeLength = codeLength, .compress = compress};
  for (const std::string& item : items) {
    if (item.empty() || item.back() == '\\') continue;
    const auto length = fileSize(item);
    if (!length) continue;
    size.fileBytes += *length;
    size.nameBytes +=
        tree ? item.size() - std::min<std::size_t>(3, item.size()) : DosPath::fileName(item).size();
    ++size.entries;
  }
  if (const auto estimate = estimateDisks(size, disk)) {
    std::fprintf(stderr, "%s\n", diskEstimateText(*estimate, disk.capacity).c_str());
  }
}

// What the command line asks for, read and checked before the set is written.
struct Request {
  bool images = false;
  std::vector<std::string> words;
  std::vector<std::string> selectionFiles;
  std::shared_ptr<ExcludeRules> excludes;
  std::string name;
  unsigned threads = 0;  // one per core, at most 8
  BackupTarget::DiskSize diskSize;
  std::vector<fs::path> sources;
  std::optional<std::string> code;
  // The sets an incremental backup follows.
  std::optional<IncrementBase> base;
  bool attributes = false;
  // What cannot be read, named as it is met; the paths given among them.
  UnreadableSources unreadable;
  std::vector<fs::path> shutSources;
};

// The items handed to the writer.
struct Items {
  std::vector<std::string> texts;
  std::string incrementFolder;
  // A selection file named items that are gone.
  bool missing = false;
};

// The paths to back up and what to leave out: kGoOn or the exit status.
int readPaths(const OptionParser& options, Request& request) {
  if (options.has("--quiet") && options.has("--verbose")) {
    return usageError(tx("--quiet et --verbose s'excluent"));
  }
  request.images = options.value("--to-images").has_value();
  if (request.images && options.value("--to"))
    return usageError(tx("--to et --to-images s'excluent"));
  if (!options.value("--to") && !request.images) return usageError(tx("--to DIR manque"));
  if (options.has("--null") && !options.value("--files-from")) {
    return usageError(tx("--null ne sert qu'avec --files-from"));
  }
  request.words = options.positional();
  for (const auto& file : options.values("--files-from")) {
    auto listed = BackupSources::readPathList(file, options.has("--null"));
    if (!listed) return kUsageStatus;
    request.words.insert(request.words.end(), listed->begin(), listed->end());
  }
  request.selectionFiles = options.values("--selection");
  if (request.words.empty() && request.selectionFiles.empty()) {
    return usageError(tx("aucun chemin à sauvegarder"));
  }
  auto excludes = BackupSources::excludeRules(options);
  if (!excludes) return kUsageStatus;
  request.excludes = std::move(*excludes);
  return kGoOn;
}

// The set's name, the threads and the disk size: kGoOn or the exit status.
int readSettings(const OptionParser& options, Request& request) {
  if (options.has("--quick-clear") && options.has("--disk-size") && !request.images) {
    return usageError(tx("--quick-clear ne se combine pas avec --disk-size"));
  }
  request.name = options.value("--name").value_or("pak");
  if (const ArchiveNameFault fault = checkArchiveName(request.name);
      fault != ArchiveNameFault::None) {
    return usageError(fillIn(tx("--name : %1"), tx(archiveNameFaultText(fault))));
  }
  if (options.value("--code-file") && !options.has("--protect")) {
    return usageError(tx("--code-file ne sert qu'avec --protect"));
  }
  // Compression threads: one per core unless told.
  if (auto text = options.value("--threads")) {
    unsigned n = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (error != std::errc() || end != text->data() + text->size() || n < 1 || n > 64) {
      return usageError(tx("--threads : un nombre de 1 à 64"));
    }
    request.threads = n;
  }
  BackupTarget::DiskSize diskSize;
  if (auto size = options.value("--disk-size")) {
    diskSize = DriveTable::parseSize(*size);
    if (!diskSize) {
      return usageError(fillIn(tx("taille de disk invalide : %1 (un nombre d'octets, de Kio comme "
                                  "64K ou de Mio comme 2M, ou 360K, 720K, 1.2M, 1.44M, 2.88M)"),
                               *size));
    }
    if (diskSize->first < kSmallestDisk) {
      return usageError(
          fillIn(tx("taille de disk trop petite: %1 (au moins %2 octets)"), *size, kSmallestDisk));
    }
  }
  if (request.images) {
    if (!diskSize) diskSize = DriveTable::parseSize("1.44M");
    if (FatImage::kilobytesOf(diskSize->first) == 0) {
      return usageError(
          tx("une image a la taille d'une disquette : 360K, 720K, 1.2M, 1.44M ou 2.88M"));
    }
    if (!FatImage::toolsPresent()) {
      return refuse(tx("les images de disquette demandent mtools (paquet mtools), introuvable"));
    }
  }
  request.diskSize = diskSize;
  return kGoOn;
}

// The sources below root, and whether the target may take the set: kGoOn or the exit status.
int checkSources(const OptionParser& options, Request& request, const fs::path& root,
                 const fs::path& target) {
  for (const auto& p : request.words) {
    const fs::path absolute = fs::absolute(p).lexically_normal();
    if (!pathWithin(absolute, root)) {
      return usageError(fillIn(tx("chemin hors du répertoire courant: %1"), p));
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(absolute, ec);
    if (ec && status.type() != fs::file_type::not_found) {
      request.unreadable.notePath(absolute.string(), ec.value());  // a folder on its way is shut
      request.shutSources.push_back(absolute);
      continue;
    }
    if (!fs::exists(status)) return usageError(fillIn(tx("chemin introuvable: %1"), p));
    request.sources.push_back(absolute);
  }
  if (request.images) {
    // Images that hold a volume are never written over, so an older set there is safe.
  } else if (options.has("--quick-clear")) {
    // A source that cannot be read is still never emptied.
    std::vector<std::string> given(request.sources.begin(), request.sources.end());
    given.insert(given.end(), request.shutSources.begin(), request.shutSources.end());
    if (auto refusal = quickClearRefusal(target.string(), given)) return refuse(*refusal);
  } else if (auto older = volumeOfSet(target, request.name)) {
    // A new set over an older one of the same name would break the older one.
    return refuse(fillIn(tx("%1 contient déjà un backup nommé %2 (%3) : choisissez un autre "
                            "--name, ou --quick-clear pour vider le répertoire"),
                         target.string(), request.name, *older));
  }

  if (auto cause = FailureCause::ofFolder(target.string())) {
    std::fputs(
        fillIn(tx("pavek-cli backup : impossible d'écrire dans %1 : %2\n"), target.string(), *cause)
            .c_str(),
        stderr);
    return kFailedStatus;
  }
  return kGoOn;
}

// The code of a protected set, and the sets an incremental backup follows: kGoOn or the exit
// status.
int readCodeAndBase(const OptionParser& options, Request& request) {
  auto& code = request.code;
  if (options.has("--protect")) {
    if (!readCodeOption(options, code)) return kRefusedStatus;
    if (code && code->size() > static_cast<std::size_t>(kMaxEntryName)) {
      // Cut, the same code file would open nothing at restore.
      std::fputs(fillIn(tx("pavek-cli backup : le code a %1 caractères : il ne peut pas "
                           "dépasser %2\n"),
                        code->size(), kMaxEntryName)
                     .c_str(),
                 stderr);
      return kRefusedStatus;
    }
    if (!code && !Terminal::present()) {
      return usageError(tx("--protect demande --code-file FICHIER, faute de terminal"));
    }
  }

  // The sets an incremental backup follows are read before anything else uses the drives.
  if (const auto since = options.values("--since"); !since.empty()) {
    if (!options.has("--tree")) return usageError(tx("--since demande --tree"));
    std::optional<std::string> sinceCode = code;
    if (!sinceCode && options.value("--code-file") && !readCodeOption(options, sinceCode)) {
      return kRefusedStatus;
    }
    request.base = SinceSets::read(since, sinceCode);
    if (!request.base) return kUsageStatus;
  }
  return kGoOn;
}

// The items to write, expanded and filtered: kGoOn or the exit status.
int selectItems(const OptionParser& options, Request& request, const fs::path& root, Items& items) {
  DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
  // Attributes ride in the extra strings, which --no-checksums keeps empty.
  request.attributes = !options.has("--no-attributes") && !options.has("--no-checksums");
  const ExcludeRules* rules = request.excludes.get();
  SelectionList list;
  list.setExcludeRules(request.excludes);
  list.setEveryKind(request.attributes);
  for (const auto& source : request.sources) {
    addPath(list, root, source, rules, request.attributes);
  }
  for (const auto& file : request.selectionFiles) {
    if (!BackupSources::loadSelection(file, list, items.missing)) return kUsageStatus;
  }
  if (list.empty()) {
    request.unreadable.take(list);
    if (request.unreadable.any()) {
      BackupReport::tellUnreadable(request.unreadable);
      std::fputs(tx("pavek-cli backup : rien à sauvegarder\n").c_str(), stderr);
    } else {
      std::fputs(tx("pavek-cli backup : rien à sauvegarder, tout est exclu\n").c_str(), stderr);
    }
    return kFailedStatus;
  }
  // What this backup covers, for the deletions an incremental one records.
  const auto& base = request.base;
  std::vector<std::string> scope = base ? BackupSources::scopeOf(list) : std::vector<std::string>{};
  // The root as a PATH is listed as what it holds now: it covers what is gone from it as well.
  for (const auto& source : request.sources) {
    const fs::path relative = source.lexically_relative(root);
    if (base && (relative.empty() || relative == ".")) {
      scope.push_back(std::string(1, kSourceDrive) + ":\\");
    }
  }
  if (options.has("--recurse")) {
    list.ExpandAll();
  } else {
    list.ExpandOneLevel();
  }
  request.unreadable.take(list);
  // Items named in a selection file are filtered here; what the expansions brought already was.
  items.texts = BackupSources::withoutExcluded(list.texts(), rules);
  if (base && !IncrementChoice::servesTree(*base, items.texts)) {
    return refuse(fillIn(tx("--since : le backup %1 ne contient aucun nom de répertoire (il a été "
                            "fait sans --tree) ; il ne peut servir de référence au backup d'une "
                            "arborescence. Faites un backup complet."),
                         base->name));
  }
  if (base) {
    items.incrementFolder = PrivateTemporaryDirectory::path() + "/increment";
    auto increment = BackupSources::increment(*base, scope, items.texts, rules,
                                              options.has("--checksum"), items.incrementFolder);
    if (!increment) return kFailedStatus;
    items.texts = std::move(*increment);
    const auto toWrite = static_cast<std::int64_t>(items.texts.size() - 1);
    std::fputs(fillIn(txn(toWrite, "Backup incrémental depuis %1 : %2 élément à écrire\n",
                          "Backup incrémental depuis %1 : %2 éléments à écrire\n"),
                      base->name, toWrite)
                   .c_str(),
               stderr);
  }
  return kGoOn;
}

// On a terminal, the number of disks the set will take at most.
void tellEstimate(const OptionParser& options, const Request& request,
                  const std::vector<std::string>& items) {
  if (!Terminal::present() || options.has("--quiet")) return;
  DiskGeometry disk;
  if (request.diskSize) {
    disk = {request.diskSize->first, request.diskSize->second};
  } else if (const auto free = diskFree(kTargetDrive - 'a' + 1)) {
    disk = {free->bytes(), std::uint64_t{free->sectorsPerCluster} * free->bytesPerSector};
  }
  const auto& code = request.code;
  const std::uint32_t codeLength =
      code ? static_cast<std::uint32_t>(code->size())
           : (options.has("--protect") ? static_cast<std::uint32_t>(kMaxEntryName) : 0);
  tellDiskEstimate(items, options.has("--tree"),
                   options.has("--compress") || options.has("--compress-each"), codeLength, disk);
}

// Writes the set: true when every item was stored and the set finished.
bool writeSet(const OptionParser& options, const Request& request, const BackupTarget& target,
              CliUi& ui, const std::vector<std::string>& items) {
  TerminalProgress progress(
      TerminalProgress::choose(options.has("--quiet"), options.has("--verbose")));
  ui.setProgress(&progress);
  std::vector<std::uint64_t> sizes;
  if (progress.active()) {
    for (const auto& item : items) sizes.push_back(fileSize(item).value_or(0));
    std::uint64_t total = 0;
    for (const auto size : sizes) total += size;
    progress.start(total);
  }

  std::size_t started = 0;  // items handed to the writer so far
  // --compress-each tries compression on every file, so it compresses as well.
  const bool compressing = options.has("--compress") || options.has("--compress-each");
  const BackupRun* runner = nullptr;  // set once the run exists
  ui.setMessageFilter(BackupReport::causes(runner, target.volumeFolder(), options.has("--tree"),
                                           options.has("--no-checksums")));
  BackupRun backup(ui, {.basePath = volumeBasePath(kTargetDrive, request.name),
                        .driveLetter = kTargetDrive,
                        .protect = options.has("--protect"),
                        .compress = compressing,
                        .quickClear = options.has("--quick-clear"),
                        .tree = options.has("--tree"),
                        .checksums = !options.has("--no-checksums"),
                        .compressEach = options.has("--compress-each"),
                        .threads = request.threads,
                        .attributes = request.attributes});
  runner = &backup;
  std::uint64_t total = 0;
  for (const auto size : sizes) total += size;
  backup.totalKnown(total);  // none is shown without the progress line
  // The run repaints before each item and once before finishing: where the line moves on.
  // A compressed item is written twice, as a compressed copy and as the stored form.
  backup.setRepaint([&] {
    if (progress.active()) {
      if (started > 0) progress.endItem();
      if (started < items.size())
        progress.beginItem(std::string_view(items[started]).substr(3), sizes[started],
                           compressing ? 2 * sizes[started] : sizes[started]);
    }
    ++started;
  });
  const BackupOutcome outcome = backup.run(items);
  if (outcome.mediumOut) {
    std::fputs((tx(kMediumOutText) + "\n").c_str(), stderr);
  }
  progress.clear();
  const bool ok = BackupReport::tell(outcome, request.unreadable);
  ui.setMessageFilter({});  // it refers to this run
  return ok;
}  // the set is finished here

}  // namespace

int BackupCommand(const OptionParser& options) {
  StopSignals::takeStops(true);
  Request request;
  if (const int status = readPaths(options, request); status != kGoOn) return status;
  if (const int status = readSettings(options, request); status != kGoOn) return status;

  std::error_code ec;
  const fs::path root = fs::current_path(ec);
  const std::string toText = *options.value(request.images ? "--to-images" : "--to");
  BackupTarget target;
  if (const int status = target.locate(toText, request.images, request.diskSize, root);
      status != kGoOn) {
    return status;
  }
  if (const int status = checkSources(options, request, root, target.folder()); status != kGoOn) {
    return status;
  }
  if (const int status = readCodeAndBase(options, request); status != kGoOn) return status;
  Items items;
  if (const int status = selectItems(options, request, root, items); status != kGoOn) {
    return status;
  }
  if (const int status = target.mount(root, request.images, request.diskSize); status != kGoOn) {
    return status;
  }
  if (request.base) {
    // The increment record is written from its own drive, under its name alone.
    std::vector<Drive> drives = DriveTable::current().drives();
    drives.emplace_back(BackupSources::kIncrementDrive, items.incrementFolder);
    DriveTable::setCurrent(DriveTable(std::move(drives)));
  }

  CliUi ui(request.code);
  ui.setDiskRefusal(tx("backup interrompu"));
  if (!target.simulated()) {
    ui.setDiskReady([&target](int) {
      // The disk in the drive could not take the set on: say why before asking for another.
      const std::string now = target.diskNow();
      if (auto cause =
              now.empty() ? std::nullopt : FailureCause::ofFolder(now, BackupReport::kDiskRoom)) {
        std::fputs(fillIn(tx("pavek-cli backup : disk %1 : %2\n"), now, *cause).c_str(), stderr);
      }
      return false;  // a new disk needs a person to insert it
    });
  } else {
    // Every simulated disk lives in DIR. Once a volume could not be written whole, DIR itself
    // may be full: a new disk is given only while DIR has room for a whole one, rather than one
    // empty volume after another.
    const std::uint64_t diskBytes = request.diskSize ? request.diskSize->first : 0;
    auto fullness = [&ui, &target, diskBytes]() -> std::optional<std::string> {
      if (ui.volumeWriteFailures() == 0 || diskBytes == 0) return std::nullopt;
      return FailureCause::ofFolder(target.folder().string(), diskBytes);
    };
    ui.setDiskReady([fullness](int) { return !fullness(); });
    ui.setDiskWhy([fullness, &target](int) {
      const auto cause = fullness();
      return cause ? fillIn(tx("%1 : %2"), target.folder().string(), *cause) : std::string();
    });
  }

  if (StopSignals::requested()) {  // nothing was written yet
    std::fputs(tx("Erreur !!! : Backup interrompu\n").c_str(), stderr);
    return kFailedStatus;
  }
  tellEstimate(options, request, items.texts);
  int status = items.missing ? kFailedStatus : 0;
  if (!writeSet(options, request, target, ui, items.texts)) status = kFailedStatus;
  if (!target.takeOut(root)) status = kFailedStatus;
  return status;
}

}  // namespace pavek::cli
