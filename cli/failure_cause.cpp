#include "cli/failure_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/medium_problem.h"

namespace pavek::cli {

namespace {

constexpr std::uint64_t kLargestStoredFile = 0xFFFFFFFFull;

}  // namespace

std::string FailureCause::ofError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "plus de place sur le support";
    case EROFS:
      return "support en lecture seule";
    case EACCES:
    case EPERM:
      return "accès refusé";
    case ENOENT:
      return "introuvable";
    case EFBIG:
      return "fichier trop grand pour la limite de taille";
    case ENAMETOOLONG:
      return "nom trop long";
    case EIO:
      return "erreur d'entrée-sortie du support";
    case ENOTDIR:
      return "un élément du chemin n'est pas un répertoire";
    case EISDIR:
      return "c'est un répertoire";
    default:
      return std::strerror(error);
  }
}

std::optional<std::string> FailureCause::ofItem(const std::string& hostPath,
                                                std::size_t entryNameBytes,
                                                std::size_t maxNameBytes) {
  if (entryNameBytes > maxNameBytes) {
    return "son nom dans le backup fait " + std::to_string(entryNameBytes) + " octets, " +
           std::to_string(maxNameBytes) + " au plus";
  }
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return ofError(errno);
  if (static_cast<std::uint64_t>(st.st_size) > kLargestStoredFile) {
    return "il fait " + std::to_string(st.st_size) + " octets, 4 Gio ou plus";
  }
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ofError(errno);
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> FailureCause::ofFolder(const std::string& hostFolder,
                                                  std::uint64_t needed) {
  struct statvfs fs {};
  if (::statvfs(hostFolder.c_str(), &fs) != 0) return ofError(errno);
  if ((fs.f_flag & ST_RDONLY) != 0) return ofError(EROFS);
  // A FUSE mount that reports no blocks at all is not full: its room is unknown.
  if (fs.f_blocks == 0) return mediumProblemOf(fs, hostFolder, true);
  const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (free < needed) {
    return "plus de place sur le support (" + std::to_string(free) + " octets libres, " +
           std::to_string(needed) + " nécessaires)";
  }
  if (::access(hostFolder.c_str(), W_OK | X_OK) != 0) return ofError(errno);
  return std::nullopt;
}

}  // namespace pavek::cli
