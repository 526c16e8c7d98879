#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/backup_sources.h"
#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/drive_target.h"
#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/help_text.h"
#include "cli/increment_base.h"
#include "cli/option_parser.h"
#include "cli/private_temporary_directory.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "cli/terminal_progress.h"
#include "engine/archive_name_rule.h"
#include "engine/backup_run.h"
#include "engine/clear_guard.h"
#include "engine/disk_estimate.h"
#include "engine/long_name.h"
#include "engine/set_format.h"
#include "engine/volume_name.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/fat_image.h"
#include "platform/file_services.h"
#include "platform/image_drive.h"
#include "platform/path_within.h"
#include "platform/shelf_drive.h"
#include "selection/selection_list.h"

namespace pavek::cli {

namespace fs = std::filesystem;

namespace {

constexpr char kSourceDrive = 'c';
constexpr char kTargetDrive = 'a';
// The smallest simulated disk taken: room for a volume's identifier, a few blocks and the end
// record.
constexpr std::uint64_t kSmallestDisk = 4096;
// Room a disk needs to take the set on: a block and the end record.
constexpr std::uint64_t kDiskRoom = 2048;

int usageError(const std::string& message) {
  return HelpText::usageError("backup", message);
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "pavek-cli backup : %s\n", message.c_str());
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
    listDirectory(std::string(1, kSourceDrive) + ":\\*.*", attr::kDirectory, entries);
    const bool onlyTag = rules != nullptr && rules->keepsOnlyTag(root.string());
    for (const auto& e : entries) {
      const bool dir = (e.attributes & attr::kDirectory) != 0;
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
  const std::string emptied = "--quick-clear viderait " + target;
  switch (verdict.refusal) {
    case ClearRefusal::None:
      return std::nullopt;
    case ClearRefusal::IsSource:
      return emptied + ", qui est la source " + verdict.source;
    case ClearRefusal::HoldsSource:
      return emptied + ", qui contient la source " + verdict.source;
    case ClearRefusal::InsideSource:
      return emptied + ", qui est dans la source " + verdict.source;
    case ClearRefusal::HomeDirectory:
      return emptied + " : le répertoire personnel n'est jamais vidé";
    case ClearRefusal::FileSystemRoot:
      return emptied + " : la racine du système n'est jamais vidée";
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

}  // namespace

int BackupCommand(const OptionParser& options) {
  StopSignals::takeStops(true);
  if (options.has("--quiet") && options.has("--verbose")) {
    return usageError("--quiet et --verbose s'excluent");
  }
  const bool images = options.value("--to-images").has_value();
  if (images && options.value("--to")) return usageError("--to et --to-images s'excluent");
  if (!options.value("--to") && !images) return usageError("--to DIR manque");
  if (options.has("--null") && !options.value("--files-from")) {
    return usageError("--null ne sert qu'avec --files-from");
  }
  std::vector<std::string> words = options.positional();
  for (const auto& file : options.values("--files-from")) {
    auto listed = BackupSources::readPathList(file, options.has("--null"));
    if (!listed) return kUsageStatus;
    words.insert(words.end(), listed->begin(), listed->end());
  }
  const std::vector<std::string> selectionFiles = options.values("--selection");
  if (words.empty() && selectionFiles.empty()) return usageError("aucun chemin à sauvegarder");
  const auto excludes = BackupSources::excludeRules(options);
  if (!excludes) return kUsageStatus;
  const ExcludeRules* rules = excludes->get();
  if (options.has("--quick-clear") && options.has("--disk-size") && !images) {
    return usageError("--quick-clear ne se combine pas avec --disk-size");
  }
  const std::string name = options.value("--name").value_or("pak");
  if (const ArchiveNameFault fault = checkArchiveName(name); fault != ArchiveNameFault::None) {
    return usageError("--name : " + std::string(archiveNameFaultText(fault)));
  }
  if (options.value("--code-file") && !options.has("--protect")) {
    return usageError("--code-file ne sert qu'avec --protect");
  }
  // Compression threads: one unless told (more are not faster yet on every machine).
  unsigned threads = 1;
  if (auto text = options.value("--threads")) {
    unsigned n = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (error != std::errc() || end != text->data() + text->size() || n < 1 || n > 64) {
      return usageError("--threads : un nombre de 1 à 64");
    }
    threads = n;
  }
  std::optional<std::pair<std::uint64_t, std::uint32_t>> diskSize;
  if (auto size = options.value("--disk-size")) {
    diskSize = DriveTable::parseSize(*size);
    if (!diskSize) return usageError("taille de disk invalide: " + *size);
    if (diskSize->first < kSmallestDisk) {
      return usageError("taille de disk trop petite: " + *size + " (au moins " +
                        std::to_string(kSmallestDisk) + " octets)");
    }
  }
  if (images) {
    if (!diskSize) diskSize = DriveTable::parseSize("1.44M");
    if (FatImage::kilobytesOf(diskSize->first) == 0) {
      return usageError("une image a la taille d'une disquette : 360K, 720K, 1.2M, 1.44M ou 2.88M");
    }
    if (!FatImage::toolsPresent()) {
      return refuse("les images de disquette demandent mtools (paquet mtools), introuvable");
    }
  }

  std::error_code ec;
  const fs::path root = fs::current_path(ec);
  const std::string toText = *options.value(images ? "--to-images" : "--to");
  // --to removable:N or device:/dev/sdX: the disks of a removable drive, each asked for.
  std::optional<Drive> medium;
  fs::path target;
  if (!images && namesDrive(toText)) {
    if (diskSize) return usageError("--disk-size ne sert pas avec un lecteur amovible");
    std::string error;
    medium = driveNamed(kTargetDrive, toText, &error);
    if (!medium) return usageError(error);
    medium->letter = kTargetDrive;
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string()), *medium}));
    DriveTable::resolve(kTargetDrive, {1, true, {}, true});
    target = DriveTable::current().find(kTargetDrive)->root;
    if (target.empty()) {
      std::fprintf(stderr, "pavek-cli backup : %s\n",
                   noMediumText(kTargetDrive, toText, true).c_str());
      return kFailedStatus;
    }
  } else {
    target = fs::weakly_canonical(fs::absolute(toText), ec);
    // Made when it is not there, as restore makes DEST.
    if (!ec && !fs::exists(fs::symlink_status(target, ec))) {
      fs::create_directories(target, ec);
      if (ec) {
        std::fprintf(stderr, "pavek-cli backup : impossible de créer le répertoire %s : %s\n",
                     target.c_str(), ec.message().c_str());
        return kFailedStatus;
      }
    }
    if (ec || !fs::is_directory(target)) return usageError("le répertoire cible n'existe pas");
  }
  std::vector<fs::path> sources;
  for (const auto& p : words) {
    const fs::path absolute = fs::absolute(p).lexically_normal();
    if (!pathWithin(absolute, root)) return usageError("chemin hors du répertoire courant: " + p);
    if (!fs::exists(fs::symlink_status(absolute))) return usageError("chemin introuvable: " + p);
    sources.push_back(absolute);
  }
  if (images) {
    // Images that hold a volume are never written over, so an older set there is safe.
  } else if (options.has("--quick-clear")) {
    std::vector<std::string> given(sources.begin(), sources.end());
    if (auto refusal = quickClearRefusal(target.string(), given)) return refuse(*refusal);
  } else if (auto older = volumeOfSet(target, name)) {
    // A new set over an older one of the same name would break the older one.
    return refuse(target.string() + " contient déjà un backup nommé " + name + " (" + *older +
                  ") : choisissez un autre --name, ou --quick-clear pour vider le répertoire");
  }

  if (auto cause = FailureCause::ofFolder(target.string())) {
    std::fprintf(stderr, "pavek-cli backup : impossible d'écrire dans %s : %s\n", target.c_str(),
                 cause->c_str());
    return kFailedStatus;
  }

  std::optional<std::string> code;
  if (options.has("--protect")) {
    if (!readCodeOption(options, code)) return kRefusedStatus;
    if (code && code->size() > static_cast<std::size_t>(kMaxEntryName)) {
      // Cut, the same code file would open nothing at restore.
      std::fprintf(stderr,
                   "pavek-cli backup : le code a %zu caractères : il ne peut pas dépasser %zu\n",
                   code->size(), kMaxEntryName);
      return kRefusedStatus;
    }
    if (!code && !Terminal::present()) {
      return usageError("--protect demande --code-file FICHIER, faute de terminal");
    }
  }

  // The sets an incremental backup follows are read before anything else uses the drives.
  std::optional<IncrementBase> base;
  if (const auto since = options.values("--since"); !since.empty()) {
    if (!options.has("--tree")) return usageError("--since demande --tree");
    std::optional<std::string> sinceCode = code;
    if (!sinceCode && options.value("--code-file") && !readCodeOption(options, sinceCode)) {
      return kRefusedStatus;
    }
    base = IncrementBase::read(since, sinceCode);
    if (!base) return kUsageStatus;
  }

  DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
  // Attributes ride in the extra strings, which --no-checksums keeps empty.
  const bool attributes = !options.has("--no-attributes") && !options.has("--no-checksums");
  SelectionList list;
  list.setExcludeRules(*excludes);
  list.setEveryKind(attributes);
  for (const auto& source : sources) addPath(list, root, source, rules, attributes);
  bool missingItems = false;
  for (const auto& file : selectionFiles) {
    if (!BackupSources::loadSelection(file, list, missingItems)) return kUsageStatus;
  }
  if (list.empty()) {
    std::fputs("pavek-cli backup : rien à sauvegarder, tout est exclu\n", stderr);
    return kFailedStatus;
  }
  // What this backup covers, for the deletions an incremental one records.
  const std::vector<std::string> scope =
      base ? BackupSources::scopeOf(list) : std::vector<std::string>{};
  if (options.has("--recurse")) {
    list.ExpandAll();
  } else {
    list.ExpandOneLevel();
  }
  // Items named in a selection file are filtered here; what the expansions brought already was.
  std::vector<std::string> items = BackupSources::withoutExcluded(list.texts(), rules);
  std::string incrementFolder;
  if (base) {
    incrementFolder = PrivateTemporaryDirectory::path() + "/increment";
    auto increment = BackupSources::increment(*base, scope, items, rules, options.has("--checksum"),
                                              incrementFolder);
    if (!increment) return kFailedStatus;
    items = std::move(*increment);
    std::fprintf(stderr, "Backup incrémental depuis %s : %zu élément(s) à écrire\n",
                 base->name.c_str(), items.size() - 1);
  }

  // With --disk-size the target is a shelf: every volume is written on a fresh simulated disk,
  // and a disk taken out is emptied into DIR, so all volumes end up side by side there.
  std::shared_ptr<ShelfDrive> shelf;
  std::shared_ptr<ImageDrive> imageDrive;
  if (images) {
    imageDrive =
        std::make_shared<ImageDrive>(target.string(), FatImage::kilobytesOf(diskSize->first));
    if (!imageDrive->ok()) {
      std::fputs("Erreur : impossible de préparer le disk dans le répertoire temporaire\n", stderr);
      return kFailedStatus;
    }
    DriveTable::setCurrent(
        DriveTable({Drive(kSourceDrive, root.string()),
                    Drive(kTargetDrive, imageDrive, diskSize->first, diskSize->second)}));
  } else if (diskSize) {
    shelf = std::make_shared<ShelfDrive>(target.string(), ShelfLayout::OneFolder);
    if (!shelf->ok()) {
      std::fputs("Erreur : impossible de préparer le disk dans le répertoire cible\n", stderr);
      return kFailedStatus;
    }
    DriveTable::setCurrent(
        DriveTable({Drive(kSourceDrive, root.string()),
                    Drive(kTargetDrive, shelf, diskSize->first, diskSize->second)}));
  } else if (medium) {
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string()), *medium}));
    DriveTable::resolve(kTargetDrive, {1, true, {}, true});
  } else {
    DriveTable::setCurrent(
        DriveTable({Drive(kSourceDrive, root.string()), Drive(kTargetDrive, target.string())}));
  }

  if (base) {
    // The increment record is written from its own drive, under its name alone.
    std::vector<Drive> drives = DriveTable::current().drives();
    drives.emplace_back(BackupSources::kIncrementDrive, incrementFolder);
    DriveTable::setCurrent(DriveTable(std::move(drives)));
  }

  CliUi ui(code);
  ui.setDiskRefusal("disk introuvable et aucun terminal pour le demander ; backup interrompu.");
  if (!shelf && !imageDrive) {
    ui.setDiskReady([&target, &medium](int) {
      // The disk in the drive could not take the set on: say why before asking for another.
      const std::string now =
          medium ? DriveTable::current().find(kTargetDrive)->root : target.string();
      if (auto cause = now.empty() ? std::nullopt : FailureCause::ofFolder(now, kDiskRoom)) {
        std::fprintf(stderr, "pavek-cli backup : disk %s : %s\n", now.c_str(), cause->c_str());
      }
      return false;  // a new disk needs a person to insert it
    });
  }

  if (StopSignals::requested()) {  // nothing was written yet
    std::fputs("Erreur !!! : Backup interrompu\n", stderr);
    return kFailedStatus;
  }

  if (Terminal::present() && !options.has("--quiet")) {
    DiskGeometry disk;
    if (diskSize) {
      disk = {diskSize->first, diskSize->second};
    } else if (const auto free = diskFree(kTargetDrive - 'a' + 1)) {
      disk = {free->bytes(), std::uint64_t{free->sectorsPerCluster} * free->bytesPerSector};
    }
    const std::uint32_t codeLength =
        code ? static_cast<std::uint32_t>(code->size())
             : (options.has("--protect") ? static_cast<std::uint32_t>(kMaxEntryName) : 0);
    tellDiskEstimate(items, options.has("--tree"),
                     options.has("--compress") || options.has("--compress-each"), codeLength, disk);
  }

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

  int status = missingItems ? kFailedStatus : 0;
  {
    std::size_t started = 0;  // items handed to the writer so far
    const bool tree = options.has("--tree");
    // --compress-each tries compression on every file, so it compresses as well.
    const bool compressing = options.has("--compress") || options.has("--compress-each");
    const std::string volumeFolder =
        shelf ? shelf->inDrive()
              : (imageDrive ? imageDrive->locate({DiskWanted::kAsItIs, false, {}, false})
                            : target.string());
    const BackupRun* runner = nullptr;  // set once the run exists
    ui.setMessageFilter([&](const Notice& notice, std::string_view text,
                            std::string_view caption) -> std::optional<std::string> {
      if (notice.kind == NoticeKind::VolumeWriteFailed) {
        const auto cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
        if (!cause) return std::nullopt;
        return std::string(caption) + " : " + std::string(text) + " : " + *cause;
      }
      if (notice.kind != NoticeKind::ItemNotAccessible || notice.entry.empty()) {
        return std::nullopt;
      }
      const std::string& item = notice.entry;
      const std::string host = DosPath::toHost(item).value_or(item);
      if (runner != nullptr && !runner->currentCause().empty()) {
        return std::string(caption) + " : Impossible d'accèder au fichier " + host + " : " +
               runner->currentCause();
      }
      const std::size_t nameBytes = tree ? item.size() - 3 : DosPath::fileName(item).size();
      // Long names ride in the extra string, which --no-checksums keeps empty.
      const std::size_t maxName =
          options.has("--no-checksums") ? kMaxEntryName : LongName::kMaxName;
      auto cause = FailureCause::ofItem(host, nameBytes, maxName);
      if (!cause) cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
      if (!cause) cause = "écriture sur le disk impossible";
      return std::string(caption) + " : Impossible d'accèder au fichier " + host + " : " + *cause;
    });
    BackupRun backup(ui, {.basePath = volumeBasePath(kTargetDrive, name),
                          .driveLetter = kTargetDrive,
                          .protect = options.has("--protect"),
                          .compress = compressing,
                          .quickClear = options.has("--quick-clear"),
                          .tree = options.has("--tree"),
                          .checksums = !options.has("--no-checksums"),
                          .compressEach = options.has("--compress-each"),
                          .threads = threads,
                          .attributes = attributes});
    runner = &backup;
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
      std::fprintf(stderr, "%.*s\n", static_cast<int>(kMediumOutText.size()),
                   kMediumOutText.data());
    }
    progress.clear();
    if (outcome.compressionEndedBy && outcome.rawAfterCompression > 0) {
      std::string file = outcome.compressionEndedBy->substr(3);
      std::replace(file.begin(), file.end(), '\\', '/');
      const std::uint32_t n = outcome.rawAfterCompression;
      std::fprintf(stderr,
                   "pavek-cli backup : la compression s'est arrêtée à %s, qui ne se réduisait "
                   "pas : %u fichier%s suivant%s stocké%s sans compression (--compress-each la "
                   "tente sur chaque fichier)\n",
                   file.c_str(), n, n > 1 ? "s" : "", n > 1 ? "s" : "", n > 1 ? "s" : "");
    }
    if (outcome.end != BackupEnd::Completed || !outcome.notAccessible.empty() ||
        !outcome.finished || !outcome.changed.empty()) {
      status = kFailedStatus;
    }
    if (!outcome.notAccessible.empty()) {
      const std::size_t skipped = outcome.notAccessible.size();
      std::fprintf(stderr, "%zu fichier%s non sauvegardé%s\n", skipped, skipped > 1 ? "s" : "",
                   skipped > 1 ? "s" : "");
    }
    if (!outcome.finished) std::fputs("Erreur : le backup n'a pu être terminé\n", stderr);
    if (outcome.sameNames != 0) {
      std::fprintf(stderr,
                   "Attention : sans --tree, %zu fichier%s le nom d'un autre déjà sauvé ; une "
                   "restauration sans --tree ne gardera que le dernier : %s\n",
                   outcome.sameNames, outcome.sameNames > 1 ? "s portent" : " porte",
                   ShownName(outcome.sameNamesListed).c_str());
    }
    ui.setMessageFilter({});  // it refers to this block's items
  }                           // the set is finished here
  if (imageDrive) {
    imageDrive->takeOut();
    for (const auto& fault : imageDrive->faults()) {
      std::fprintf(stderr, "Erreur : %s\n", fault.c_str());
      status = kFailedStatus;
    }
    DriveTable::setCurrent(DriveTable({Drive(kSourceDrive, root.string())}));
    imageDrive.reset();
  }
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
