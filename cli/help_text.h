#pragma once

#include <string_view>

namespace pavek::cli {

// What `pavek-cli --help` prints.
inline constexpr std::string_view kHelpText = R"(pavek-cli - PAVEK Backup/Restore sans fenêtre

  pavek-cli backup [--compress] [--protect] [--code-file FILE] [--tree] [--recurse]
                   [--quick-clear] [--name NAME] [--disk-size SIZE] [--quiet|--verbose]
                   --to DIR PATH...
      Ecrit un backup des PATH (relatifs au répertoire courant, qui est la racine du lecteur
      source) dans DIR : volumes NAME.001, NAME.002, ... (NAME vaut "pak" par défaut).
      --compress    compresse chaque fichier (Huffman) tant que cela le raccourcit
      --protect     protège le backup par un code (--code-file FILE : sa première ligne ;
                    sinon demandé sur le terminal, sans écho)
      --tree        garde l'arborescence dans les noms (R/S arbre)
      --recurse     développe les répertoires en entier ; sans lui, un seul niveau
      --quick-clear vide DIR avant chaque volume (Formater rap.)
      --disk-size SIZE  chaque volume est un disk neuf de cette taille (octets, ou 360K,
                    720K, 1.2M, 1.44M, 2.88M) ; tous les volumes restent dans DIR
      Sans --disk-size, DIR est un seul disk avec sa place libre réelle, et le disk suivant
      est demandé sur le terminal.

  pavek-cli list [--code-file FILE] LASTVOL
      Une ligne par entrée du catalogue, dans son ordre : nom, taille, longueur stockée,
      méthode, volume, position, séparés par des tabulations.

  pavek-cli restore [--tree] [--code-file FILE] [--quiet|--verbose] LASTVOL DEST [ENTRY...]
      Restaure toutes les entrées, ou celles nommées, dans DEST (--tree : avec leurs
      répertoires).

  pavek-cli test [--code-file FILE] [--quiet|--verbose] LASTVOL
      Extrait chaque entrée dans un répertoire de travail et signale celles qui ne
      reviennent pas intactes. Rien n'est laissé derrière.

  pavek-cli compress SRC DST
  pavek-cli expand SRC DST
      Compresse ou décompresse un fichier entier avec le codec des backups.

  pavek-cli --version
      Affiche la version.

  Avec backup, restore et test : une ligne d'avancement (disk, fichier, pourcentage, vitesse,
  temps restant) se met à jour sur la sortie d'erreur quand c'est un terminal.
      --quiet       aucune ligne d'avancement
      --verbose     une ligne par fichier sur la sortie d'erreur, terminal ou non

LASTVOL est le dernier volume du backup ; les autres volumes sont cherchés dans le même
répertoire. Un disk qui n'y est pas est demandé sur le terminal ("Veuillez insérer le disk N.",
puis Entrée) ; sans terminal, la commande échoue avec un message clair.
Le code n'est jamais lu sur la ligne de commande ni affiché.

Sortie : 0 tout est fait ; 1 des entrées ont échoué (chacune nommée sur la sortie d'erreur) ;
2 erreur d'utilisation, aucun backup lisible ou code refusé ; 255 erreur fatale du codec.
)";

}  // namespace pavek::cli
