/*
 * Finds out after a failure why it happened, by probing the file or folder again and wording the
 * first obstacle met. ofItem and ofFolder pass system errors through ofError, which translates the
 * common errno values. Their answers describe the moment of the call, so a cause that has gone by
 * then yields nullopt.
 */
#include "cli/failure_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/medium_problem.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// The largest size that fits 32 bits, 4294967295 bytes. One byte more is exactly 4 GiB and is
// refused by ofItem.
constexpr std::uint64_t kLargestStoredFile = 0xFFFFFFFFull;

}  // namespace

std::string FailureCause::ofError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return tx("plus de place sur le support");
    case EROFS:
      return tx("support en lecture seule");
    case EACCES:
    case EPERM:
      return tx("accès refusé");
    case ENOENT:
      return tx("introuvable");
    case EFBIG:
      return tx("fichier trop grand pour la limite de taille");
    case ENAMETOOLONG:
      return tx("nom trop long");
    case EIO:
      return tx("erreur d'entrée-sortie du support");
    case ENOTDIR:
      return tx("un élément du chemin n'est pas un répertoire");
    case EISDIR:
      return tx("c'est un répertoire");
    default:
      // Other values get the C library's text, which does not go through tx.
      return std::strerror(error);
  }
}

std::optional<std::string> FailureCause::ofItem(const std::string& hostPath,
                                                std::size_t entryNameBytes,
                                                std::size_t maxNameBytes) {
  // The name is checked first because it needs no access to the file; a name of exactly
  // maxNameBytes passes.
  if (entryNameBytes > maxNameBytes) {
    return fillIn(tx("son nom dans le backup fait %1 octets, %2 au plus"), entryNameBytes,
                  maxNameBytes);
  }
  struct stat st {};
  // stat follows symbolic links, so the size compared below is that of the target.
  if (::stat(hostPath.c_str(), &st) != 0) return ofError(errno);
  if (static_cast<std::uint64_t>(st.st_size) > kLargestStoredFile) {
    return fillIn(tx("il fait %1 octets, 4 Gio ou plus"), st.st_size);
  }
  // Opening is the real test of readability. O_NONBLOCK keeps the open of a FIFO without a writer
  // from hanging.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ofError(errno);
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> FailureCause::ofFolder(const std::string& hostFolder,
                                                  std::uint64_t needed) {
  struct statvfs fs {};
  if (::statvfs(hostFolder.c_str(), &fs) != 0) return ofError(errno);
  // Tested before the room, so that a read-only medium is named as such even when it is also full.
  if ((fs.f_flag & ST_RDONLY) != 0) return ofError(EROFS);
  // A FUSE mount that reports no blocks at all is not full: its room is unknown.
  if (fs.f_blocks == 0) return mediumProblemOf(fs, hostFolder, true);
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 10 blocks of 4096
  // give 40960 bytes. The cast comes first so the product is computed in 64 bits.
  const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (free < needed) {
    return fillIn(tx("plus de place sur le support (%1 octets libres, %2 nécessaires)"), free,
                  needed);
  }
  // Creating a file in a folder takes both write and search permission on it.
  if (::access(hostFolder.c_str(), W_OK | X_OK) != 0) return ofError(errno);
  return std::nullopt;
}

}  // namespace pavek::cli
