#include "platform/medium_problem.h"
#include "platform/ui_text.h"

namespace pavek {

std::optional<std::string> mediumProblemOf(const struct statvfs& vfs, const std::string& root,
                                           bool writing, bool freeSpaceKnown) {
  if (!writing) return std::nullopt;  // a disk read from needs neither room nor writing
  if ((vfs.f_flag & ST_RDONLY) != 0) {
    return fillIn(tx("Le disk monté en %1 est en lecture seule (protégé en écriture, ou monté "
                     "ainsi) : ôtez la protection (l'encoche de la disquette) ou prenez un autre "
                     "disk, puis réessayez."),
                  root);
  }
  if (vfs.f_blocks == 0 && !freeSpaceKnown) {
    // FUSE file systems such as fusefat answer statfs with no blocks at all: not full, unknown.
    return fillIn(tx("Le système de fichiers monté en %1 ne dit pas sa place libre (0 bloc : un "
                     "montage FUSE) : aucun volume ne peut y être écrit sûrement. Démontez-le et "
                     "laissez le bureau ou PAVEK monter le disk, puis réessayez."),
                  root);
  }
  return std::nullopt;
}

std::optional<std::string> mediumProblem(const std::string& root, bool writing,
                                         bool freeSpaceKnown) {
  struct statvfs vfs {};
  if (root.empty() || ::statvfs(root.c_str(), &vfs) != 0) return std::nullopt;
  return mediumProblemOf(vfs, root, writing, freeSpaceKnown);
}

}  // namespace pavek
