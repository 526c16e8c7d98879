#pragma once

#include <string_view>

namespace pavek::cli {

// What `pavek-cli --help` prints.
inline constexpr std::string_view kHelpText = R"(pavek-cli - PAVEK Backup/Restore sans fenêtre

  pavek-cli backup [--compress|--compress-each] [--protect] [--code-file FILE] [--tree]
                   [--recurse] [--quick-clear] [--no-checksums] [--name NAME]
                   [--disk-size SIZE] [--quiet|--verbose] [--exclude MOTIF]...
                   [--exclude-from FILE] [--anchored] [--exclude-caches]
                   [--files-from FILE [--null]] [--selection FILE.SEL]
                   (--to DIR | --to-images DIR) [PATH...]
      Ecrit un backup des PATH (relatifs au répertoire courant, qui est la racine du lecteur
      source) dans DIR : volumes NAME.001, NAME.002, ... (NAME : 1 à 8 caractères, "pak"
      par défaut). Un DIR qui contient déjà des volumes NAME.NNN est refusé. Un nom d'entrée
      tient en 79 octets au plus et un fichier en moins de 4 Gio ; les autres sont nommés
      avec la cause et laissés de côté.
      --compress    compresse chaque fichier (Huffman) tant que cela le raccourcit : le
                    premier fichier qui ne raccourcit pas arrête la compression du backup
      --compress-each  essaie la compression sur chaque fichier : celui qui ne raccourcit
                    pas est stocké tel quel, et le suivant est essayé à nouveau
      --protect     protège le backup par un code (--code-file FILE : sa première ligne ;
                    sinon demandé sur le terminal, sans écho)
      --tree        garde l'arborescence dans les noms (R/S arbre)
      --recurse     développe les répertoires en entier ; sans lui, un seul niveau
      --no-checksums  n'écrit pas la somme de contrôle (CRC-32) de chaque fichier et du
                    catalogue ; sans lui, restore et test vérifient chaque fichier
      --quick-clear vide DIR avant chaque volume (Formater rap.) ; jamais un DIR qui est,
                    contient ou se trouve dans un PATH, ni le répertoire personnel, ni /
      --disk-size SIZE  chaque volume est un disk neuf de cette taille (octets, 4096 au
                    moins, ou 360K, 720K, 1.2M, 1.44M, 2.88M) ; tous les volumes restent
                    dans DIR
      --to-images DIR  chaque volume va sur une image de disquette FAT de DIR (1.44M, ou
                    --disk-size 360K, 720K, 1.2M, 2.88M) : la suivante par ordre de nom qui
                    ne contient aucun volume (ses fichiers restent, sauf --quick-clear), sinon
                    une image neuve disk-001.img, disk-002.img, ... ; rien n'est demandé.
                    Demande mtools (paquet mtools).
      --exclude MOTIF  laisse de côté, sans les lire, les chemins que le motif désigne
                    (répétable) : * toute suite de caractères (/ compris), ? un caractère,
                    [a-z] [!a-z] un ensemble ; comparé au chemin sous la racine et à chacune
                    de ses fins, comme tar (--exclude '*.o' écarte x.o et src/x.o) ; un
                    répertoire désigné est écarté avec son contenu ; /MOTIF ne compare qu'à
                    partir de la racine, MOTIF/ ne désigne que des répertoires
      --exclude-from FILE  les motifs de FILE, un par ligne
      --anchored    chaque motif n'est comparé qu'à partir de la racine
      --exclude-caches  d'un répertoire marqué par un CACHEDIR.TAG (avec sa signature),
                    ne garde que ce fichier
      --files-from FILE  sauvegarde aussi les chemins de FILE, un par ligne (- : l'entrée
                    standard) ; avec --null, séparés par un octet nul (find -print0)
      --selection FILE.SEL  sauvegarde les éléments d'un fichier de sélection de la
                    fenêtre (c: est le répertoire courant)
      Sans --disk-size, DIR est un seul disk avec sa place libre réelle, et le disk suivant
      est demandé sur le terminal. Sur un terminal, le nombre de disks qu'il faudra au plus
      est dit avant le premier (avec --compress, il en faudra souvent moins).

  pavek-cli list [--long] [--code-file FILE] [--exclude MOTIF]... [--ignore-case]
                 LASTVOL [ENTRY...]
      Une ligne par entrée du catalogue, dans son ordre : nom, taille, longueur stockée,
      méthode, volume, position, séparés par des tabulations. --long ajoute la somme de
      contrôle de l'entrée (CRC32=xxxxxxxx), ou - quand elle n'en a pas. Des ENTRY : les
      seules entrées qu'elles désignent, comme pour restore.

  pavek-cli restore [--tree] [--times] [--keep-existing] [--code-file FILE]
                    [--quiet|--verbose] [--exclude MOTIF]... [--ignore-case]
                    LASTVOL DEST [ENTRY...]
      Restaure toutes les entrées, ou celles désignées, dans DEST, créé au besoin (--tree :
      avec leurs répertoires). ENTRY s'écrit avec \ ou / et désigne une entrée par son nom
      exact, un répertoire (tout son contenu) ou, avec * ? [...], un motif sur le nom
      entier ('*.tex' : tous les .tex, à toute profondeur). Hors du nom exact, la casse
      (Unicode) est ignorée quand une seule entrée ou un seul répertoire correspond ainsi.
      Un fichier dont la somme de contrôle ne correspond pas est endommagé et n'est pas
      restauré.
      --exclude MOTIF  laisse de côté les entrées que le motif désigne, comme pour backup
      --ignore-case  ignore la casse partout, motifs compris
      --times       donne à chaque fichier restauré la date de modification sauvegardée
      --keep-existing  laisse tel quel un fichier qui existe déjà (et le signale)

  pavek-cli test [--code-file FILE] [--quiet|--verbose] LASTVOL
      Extrait chaque entrée dans un répertoire de travail et signale celles qui ne
      reviennent pas intactes. Rien n'est laissé derrière.

  pavek-cli recover [--code-file FILE] DIR
      Termine un backup dans DIR qui n'a pas pu finir (tué, coupure de courant, pas de disk
      suivant) : écrit le catalogue de chaque fichier écrit en entier et l'enregistrement de
      fin sur un nouveau dernier volume, dit combien de fichiers sont sauvés et lequel a été
      coupé. Le catalogue en cours d'un backup est tenu dans $XDG_STATE_HOME/pavek/
      (~/.local/state/pavek/ par défaut) et retiré quand le backup est terminé.

  pavek-cli compress SRC DST
  pavek-cli expand SRC DST
      Compresse ou décompresse un fichier entier avec le codec des backups. DST ne peut
      être SRC ; il n'est remplacé qu'une fois le fichier entier écrit.

  pavek-cli --version
      Affiche la version.

  Avec backup, restore et test : une ligne d'avancement (disk, fichier, pourcentage, vitesse,
  temps restant) se met à jour sur la sortie d'erreur quand c'est un terminal.
      --quiet       aucune ligne d'avancement
      --verbose     une ligne par fichier sur la sortie d'erreur, terminal ou non

LASTVOL est le dernier volume du backup ; les autres volumes sont cherchés dans le même
répertoire. LASTVOL peut être une image de disquette : le volume de plus haut numéro qu'elle
contient est le dernier, et les autres sont cherchés parmi les images du même répertoire. Un disk qui n'y est pas est demandé sur le terminal ("Veuillez insérer le disk N.",
puis Entrée) ; sans terminal, la commande échoue avec un message clair.
Le code n'est jamais lu sur la ligne de commande ni affiché.
Ctrl-C (ou SIGTERM, SIGHUP) arrête comme le bouton d'arrêt : le fichier en cours est
abandonné, le catalogue est écrit ; un second signal arrête tout de suite.

Sortie : 0 tout est fait ; 1 des entrées ont échoué (chacune nommée sur la sortie d'erreur),
ou le backup a été arrêté ou n'a pu être terminé ; 2 erreur d'utilisation, aucun backup
lisible ou code refusé ; 255 erreur fatale du codec.
)";

}  // namespace pavek::cli
