/*
 * Turns the errno kept with an unreadable entry into words, and joins them to the entry's path as
 * one line of text.
 */
#include "selection/unreadable_entry.h"

#include <cerrno>
#include <cstring>
#include "platform/ui_text.h"

namespace pavek {

std::string unreadableCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return tx("accès refusé");
    case ENOENT:
      return tx("introuvable");
    case EIO:
      return tx("erreur d'entrée-sortie du support");
    case ENAMETOOLONG:
      return tx("nom trop long");
    case ELOOP:
      return tx("trop de liens symboliques");
    case EMFILE:
    case ENFILE:
      return tx("trop de fichiers ouverts");
    case ENOTDIR:
      return tx("un élément du chemin n'est pas un répertoire");
    default:
      // Any other errno takes the C library's wording, without tx; the returned string copies it,
      // since a later strerror call may overwrite its buffer.
      return std::strerror(error);
  }
}

std::string unreadableLine(const UnreadableEntry& entry) {
  // " : " stays as it is: the end-of-job figures split the item from its cause there.
  return entry.path + (entry.directory ? tx(" (répertoire)") : std::string()) + " : " +
         unreadableCause(entry.error);
}

}  // namespace pavek
