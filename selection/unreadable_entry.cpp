#include "selection/unreadable_entry.h"

#include <cerrno>
#include <cstring>

namespace pavek {

std::string unreadableCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "accès refusé";
    case ENOENT:
      return "introuvable";
    case EIO:
      return "erreur d'entrée-sortie du support";
    case ENAMETOOLONG:
      return "nom trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case ENOTDIR:
      return "un élément du chemin n'est pas un répertoire";
    default:
      return std::strerror(error);
  }
}

std::string unreadableLine(const UnreadableEntry& entry) {
  return entry.path + (entry.directory ? " (répertoire) : " : " : ") + unreadableCause(entry.error);
}

}  // namespace pavek
