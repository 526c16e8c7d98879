/*
 * Holds the command line of the program as constant data: each command with its options, operand
 * words, help texts and the function to run. flag() and valued() build most options, the lists
 * group them by command, and kCommands refers to those lists. findCommand() looks up one typed
 * name, while commandTable() hands out the whole table. The data is fixed at compile time and
 * never changes, so spans, pointers and string views into it stay valid until the program ends.
 * The order of elements carries meaning, both in the option lists and in the table.
 */
#include "cli/command_table.h"

#include <array>

namespace pavek::cli {

namespace {

// A new option is one line in its command's list below (with its --help lines, or none when
// the command's text tells it); the man page and the HTML help must name it too, which a test
// checks.

constexpr Option flag(std::string_view name, std::string_view help = {},
                      OptionShape shape = OptionShape::Optional) {
  // The empty value name is what makes this an option without an argument. The last field,
  // toldOnce, is false, so the help stands under the command itself.
  return Option{name, {}, shape, help, false};
}

// value is the word shown for the argument, such as N in "--threads N", not a default; an empty
// one would declare a flag. help comes before shape, so an option with a shape but no help has to
// pass {} first, as --exclude does in kListOptions.
constexpr Option valued(std::string_view name, std::string_view value, std::string_view help = {},
                        OptionShape shape = OptionShape::Optional) {
  return Option{name, value, shape, help, false};
}

// Stands in six of the lists below. It has no help lines of its own because the text of --protect
// in kBackupOptions tells what is read from FILE: its first line.
constexpr Option kCodeFile = valued("--code-file", "FILE");
// Written out field by field because flag() leaves toldOnce false. With true, the text goes to the
// closing part of --help instead of being repeated for backup, restore and test.
constexpr Option kQuiet{"--quiet", {}, OptionShape::Optional, "aucune ligne d'avancement", true};
// OrPrevious joins this to whatever option stands just before it in a list, so it has to follow
// kQuiet directly to show [--quiet|--verbose]. Placed after --tree, the usage would show
// [--tree|--verbose].
constexpr Option kVerbose{"--verbose",
                          {},
                          OptionShape::OrPrevious,
                          "une ligne par fichier sur la sortie d'erreur, terminal ou non",
                          true};

// Some options depend on their neighbour above: --compress-each shares the brackets of --compress,
// --null sits inside those of --files-from, and --to-images is the other choice beside --to. A new
// option put between such a pair would take over the second one. Limits in the texts, such as 64
// threads or 4096 bytes for a disk, are only words here: the table enforces none of them, so a
// limit changed elsewhere needs its text changed too.
constexpr std::array kBackupOptions = {
    flag("--compress",
         "compresse chaque fichier (Huffman) tant que cela le raccourcit : le\n"
         "premier fichier qui ne raccourcit pas arrête la compression du backup"),
    flag("--compress-each",
         "essaie la compression sur chaque fichier : celui qui ne raccourcit\n"
         "pas est stocké tel quel, et le suivant est essayé à nouveau",
         OptionShape::OrPrevious),
    flag("--protect",
         "protège le backup par un code (--code-file FILE : sa première ligne ;\n"
         "sinon demandé sur le terminal, sans écho)"),
    kCodeFile,
    flag("--tree", "garde l'arborescence dans les noms (R/S arbre)"),
    flag("--recurse", "développe les répertoires en entier ; sans lui, un seul niveau"),
    flag("--quick-clear",
         "vide DIR avant chaque volume (Formater rap.) ; jamais un DIR qui est,\n"
         "contient ou se trouve dans un PATH, ni le répertoire personnel, ni /"),
    flag("--no-checksums",
         "n'écrit pas la somme de contrôle (CRC-32) de chaque fichier et du\n"
         "catalogue ; sans lui, restore et test vérifient chaque fichier"),
    flag("--no-attributes",
         "écrit la forme simple du format, sans l'enregistrement des attributs\n"
         "(droits, propriétaires, dates, liens, répertoires vides, tubes, liens\n"
         "physiques, noms de toute sorte) ; --no-checksums l'implique"),
    valued("--name", "NAME"),
    valued("--threads", "N",
           "compresse sur N fils d'exécution, ou sans compression lit à l'avance\n"
           "sur 4 d'entre eux au plus (par défaut un par cœur, 8 au plus ;\n"
           "N vaut 64 au plus, 1 : aucun) ; le backup est octet pour octet le même\n"
           "quel que soit N"),
    valued("--disk-size", "SIZE",
           "chaque volume est un disk neuf de cette taille (octets, Kio comme\n"
           "64K ou Mio comme 2M, 4096 octets au moins, ou 360K, 720K, 1.2M, 1.44M,\n"
           "2.88M) ; tous les volumes restent dans DIR"),
    kQuiet,
    kVerbose,
    valued("--exclude", "MOTIF",
           "laisse de côté, sans les lire, les chemins que le motif désigne\n"
           "(répétable) : * toute suite de caractères (/ compris), ? un caractère,\n"
           "[a-z] [!a-z] un ensemble ; comparé au chemin sous la racine et à chacune\n"
           "de ses fins, comme tar (--exclude '*.o' écarte x.o et src/x.o) ; un\n"
           "répertoire désigné est écarté avec son contenu ; /MOTIF ne compare qu'à\n"
           "partir de la racine, MOTIF/ ne désigne que des répertoires",
           OptionShape::Repeated),
    valued("--exclude-from", "FILE", "les motifs de FILE, un par ligne", OptionShape::Repeated),
    flag("--anchored", "chaque motif n'est comparé qu'à partir de la racine"),
    flag("--exclude-caches",
         "d'un répertoire marqué par un CACHEDIR.TAG (avec sa signature),\n"
         "ne garde que ce fichier"),
    valued("--files-from", "FILE",
           "sauvegarde aussi les chemins de FILE, un par ligne (- : l'entrée\n"
           "standard) ; avec --null, séparés par un octet nul (find -print0)",
           OptionShape::Repeated),
    flag("--null", {}, OptionShape::InPrevious),
    valued("--selection", "FILE.SEL",
           "sauvegarde les éléments d'un fichier de sélection de la\n"
           "fenêtre (c: est le répertoire courant)",
           OptionShape::Repeated),
    valued("--since", "LASTVOL",
           "backup incrémental : n'écrit que ce qui a changé depuis ce backup (taille,\n"
           "date, ctime, mode, cible d'un lien), ce qui est nouveau, et la liste de ce\n"
           "qui a été supprimé ; répété, une chaîne dans l'ordre (le complet, puis\n"
           "chaque incrémental) ; demande --tree",
           OptionShape::Repeated),
    flag("--checksum",
         "avec --since : un fichier de même taille et de même date est relu et\n"
         "comparé par sa somme de contrôle (quand les dates ne sont pas sûres)"),
    valued("--to", "DIR",
           "DIR, ou un lecteur amovible : removable:N (le N-ième) ou device:/dev/sdX,\n"
           "dont chaque disk est demandé sur le terminal",
           OptionShape::Required),
    valued("--to-images", "DIR",
           "chaque volume va sur une image de disquette FAT de DIR (1.44M, ou\n"
           "--disk-size 360K, 720K, 1.2M, 2.88M) : la suivante par ordre de nom qui\n"
           "ne contient aucun volume (ses fichiers restent, sauf --quick-clear), sinon\n"
           "une image neuve disk-001.img, disk-002.img, ... ; rien n'est demandé.\n"
           "Demande mtools (paquet mtools).",
           OptionShape::OrPrevious),
};

// These help lines show under restore only. kListOptions declares the same name without them, so
// renaming the option means changing both places.
constexpr Option kIgnoreCase = flag("--ignore-case", "ignore la casse partout, motifs compris");

// Declares its own --verbose instead of using kVerbose, because here it means one line per entry
// in the manner of tar -tv, is told under the command, and pairs with --long as
// [--long|--verbose].
constexpr std::array kListOptions = {
    flag("--long",
         "ajoute la somme de contrôle de chaque entrée et le nom court stocké\n"
         "(la liste comme tar -tv est --verbose)"),
    flag("--verbose",
         "une ligne par entrée comme tar -tv : droits, propriétaire/groupe,\n"
         "taille, date, nom, et la cible d'un lien",
         OptionShape::OrPrevious),
    kCodeFile,
    valued("--exclude", "MOTIF", {}, OptionShape::Repeated),
    flag("--ignore-case"),
};

// --tree has no help lines since the command's paragraph explains it. Names shared with backup can
// differ in sense: there --tree keeps directories in the stored names, here it restores entries
// with their directories, and --threads decompresses instead of compressing. That is why these are
// declared again and not shared as constants.
constexpr std::array kRestoreOptions = {
    flag("--tree"),
    flag("--times", "donne à chaque fichier restauré la date de modification sauvegardée"),
    flag("--keep-existing", "laisse tel quel un fichier qui existe déjà (et le signale)"),
    kCodeFile,
    kQuiet,
    kVerbose,
    valued("--exclude", "MOTIF",
           "laisse de côté les entrées que le motif désigne, comme pour backup",
           OptionShape::Repeated),
    kIgnoreCase,
    flag("--apply-deletions",
         "d'un backup incrémental, supprime aussi dans DEST les fichiers et les\n"
         "répertoires qu'il dit supprimés (jamais hors de DEST, jamais à travers\n"
         "un lien, jamais un répertoire où a été mis ce qu'il n'avait pas)"),
    valued("--threads", "N",
           "décompresse les entrées suivantes sur N fils d'exécution pendant que\n"
           "les précédentes s'écrivent (par défaut un par cœur, 8 au plus ; N vaut 64\n"
           "au plus, 1 : aucun)"),
};

// The thread bounds (8 at most by default, 64 at most when given) are spelled out here, in
// kRestoreOptions and in kBackupOptions, so the three texts have to change together.
constexpr std::array kTestOptions = {
    kCodeFile, kQuiet, kVerbose,
    valued("--threads", "N",
           "vérifie les entrées suivantes sur N fils d'exécution (par défaut un\n"
           "par cœur, 8 au plus ; N vaut 64 au plus, 1 : aucun)")};
// An array even for a single option, because Command::options is a span and needs elements that
// outlive it. The length, 1, is deduced from the braces.
constexpr std::array kCompareOptions = {kCodeFile};
// Equal to kCompareOptions but separate, so an option added for one command does not appear for
// the other.
constexpr std::array kRecoverOptions = {kCodeFile};

// Fields go by position: name, options, operands, help, run, helpAfter. operands and help have the
// same type, so swapping them still compiles and only spoils the texts. compress has no paragraph
// and stands just before expand, whose paragraph tells both, so keep them together. Their {} for
// options is an empty span: they declare none. A new command also needs its function declared in
// cli/command.h with the signature of CommandFunction.
constexpr std::array kCommands = {
    Command{
        "backup", kBackupOptions, "[PATH...]",
        "Ecrit un backup des PATH (relatifs au répertoire courant, qui est la racine du lecteur\n"
        "source) dans DIR : volumes NAME.001, NAME.002, ... (NAME : 1 à 8 caractères, \"pak\"\n"
        "par défaut). Un DIR qui contient déjà des volumes NAME.NNN est refusé.\n"
        "Un nom d'entrée tient en 130 octets au plus (79 avec --no-checksums) et un fichier en\n"
        "moins de 4 Gio ; les autres sont nommés avec la cause et laissés de côté.",
        &BackupCommand,
        "Sans --disk-size, DIR est un seul disk avec sa place libre réelle, et le disk suivant\n"
        "est demandé sur le terminal. Sur un terminal, le nombre de disks qu'il faudra au plus\n"
        "est dit avant le premier (avec --compress, il en faudra souvent moins).\n"
        "Backup incrémental, après le backup complet dont /media/complet/pak.004 est le dernier\n"
        "volume :\n"
        "  pavek-cli backup --tree --recurse --since /media/complet/pak.004 \\\n"
        "      --to /media/lundi projet"},
    Command{"list",
            kListOptions,
            "LASTVOL [ENTRY...]",
            "Une ligne par entrée du catalogue, dans son ordre : nom, taille, longueur stockée,\n"
            "méthode, volume, position, séparés par des tabulations. --long ajoute la somme de\n"
            "contrôle de l'entrée (CRC32=xxxxxxxx), ou - quand elle n'en a pas. Des ENTRY : les\n"
            "seules entrées qu'elles désignent, comme pour restore.",
            &ListCommand,
            {}},
    Command{
        "restore", kRestoreOptions, "LASTVOL DEST [ENTRY...]",
        "Restaure toutes les entrées, ou celles désignées, dans DEST, créé au besoin (--tree :\n"
        "avec leurs répertoires). ENTRY s'écrit avec \\ ou / et désigne une entrée par son nom\n"
        "exact, un répertoire (tout son contenu) ou, avec * ? [...], un motif sur le nom\n"
        "entier ('*.tex' : tous les .tex, à toute profondeur). Hors du nom exact, la casse\n"
        "(Unicode) est ignorée quand une seule entrée ou un seul répertoire correspond ainsi.\n"
        "Un fichier dont la somme de contrôle ne correspond pas est endommagé et n'est pas\n"
        "restauré.",
        &RestoreCommand,
        "Un backup incrémental se restaure après celui qu'il suit, dans le même DEST :\n"
        "  pavek-cli restore --tree /media/complet/pak.004 ~/restaure\n"
        "  pavek-cli restore --tree --apply-deletions /media/lundi/pak.001 \\\n"
        "      ~/restaure"},
    Command{"test",
            kTestOptions,
            "LASTVOL",
            "Lit et vérifie chaque entrée comme une restauration, sans rien écrire (une entrée\n"
            "compressée est décompressée en mémoire), et signale celles qui ne sont pas intactes.",
            &TestCommand,
            {}},
    Command{"compare",
            kCompareOptions,
            "LASTVOL [DIR]",
            "Compare le backup aux fichiers de DIR (par défaut le répertoire courant, comme\n"
            "racine source) : une ligne par différence, « modifié : NOM (taille, contenu par\n"
            "la somme de contrôle, ou date de modification) », « absent du disque : NOM »,\n"
            "« absent du backup : NOM » (un fichier sous un répertoire du backup qu'il ne\n"
            "contient pas). Sortie 1 quand il y en a une. Seul le disque est lu.",
            &CompareCommand,
            {}},
    Command{
        "recover",
        kRecoverOptions,
        "DIR",
        "Termine un backup dans DIR qui n'a pas pu finir (tué, coupure de courant, pas de disk\n"
        "suivant) : écrit le catalogue de chaque fichier écrit en entier et l'enregistrement de\n"
        "fin sur un nouveau dernier volume, dit combien de fichiers sont sauvés et lequel a été\n"
        "coupé. Le catalogue en cours d'un backup est tenu dans $XDG_STATE_HOME/pavek/\n"
        "(~/.local/state/pavek/ par défaut) et retiré quand le backup est terminé.",
        &RecoverCommand,
        {}},
    Command{"compress", {}, "SRC DST", {}, &CompressCommand, {}},
    Command{"expand",
            {},
            "SRC DST",
            "Compresse ou décompresse un fichier entier avec le codec des backups. DST ne peut\n"
            "être SRC ; il n'est remplacé qu'une fois le fichier entier écrit.",
            &ExpandCommand,
            {}},
};

}  // namespace

std::span<const Command> commandTable() {
  // The span views kCommands itself; no entry is copied.
  return kCommands;
}

// Compares whole names, case included: "list" matches at the second entry, after "backup" fails,
// while "List", "lis" and an empty name run to the end and give nullptr. The result points into
// the table, so a caller checks it for null and never frees it.
const Command* findCommand(std::string_view name) {
  // Taken by reference so that the address returned is that of the table's entry; a copy would be
  // gone when the function returns.
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace pavek::cli
