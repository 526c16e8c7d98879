#include "cli/codec_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/command.h"
#include "cli/failure_cause.h"
#include "cli/stop_signals.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"
#include "platform/unique_fd.h"

namespace pavek::cli {

namespace {

std::string hostPath(const std::string& path) {
  if (DosPath::isDosPath(path)) return DosPath::toHost(path).value_or(path);
  return path;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

CodecTarget::CodecTarget(std::string_view command, const std::string& source,
                         const std::string& target)
    : command_(command), target_(hostPath(target)), writing_(target) {
  struct stat from {};
  struct stat to {};
  const bool targetExists = ::stat(target_.c_str(), &to) == 0;
  if (targetExists && ::stat(hostPath(source).c_str(), &from) == 0 && from.st_dev == to.st_dev &&
      from.st_ino == to.st_ino) {
    std::fputs(
        fillIn(tx("pavek-cli %1 : la cible %2 est le fichier source lui-même\n"), command_, target)
            .c_str(),
        stderr);
    status_ = kUsageStatus;
    return;
  }
  // Whatever is not a regular file is left to the codec, which refuses it untouched.
  if (targetExists && !S_ISREG(to.st_mode)) return;
  if (targetExists) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    if (char* resolved = ::realpath(target_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string name = (folder == "." ? std::string() : folder) + "." + base + ".pavek-XXXXXX";
  const StopSignals::Held held;  // a signal comes once the file is named for removal
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const int error = errno;
    std::fputs(fillIn(tx("pavek-cli %1 : impossible d'écrire %2 : %3\n"), command_, target,
                      FailureCause::ofError(error))
                   .c_str(),
               stderr);
    status_ = kFatalStatus;
    return;
  }
  // The finished file gets the permissions a plain rewrite would have left it.
  const mode_t mode = targetExists ? (to.st_mode & 07777) : (0666 & ~currentUmask());
  UniqueFd made(fd);
  ::fchmod(made.get(), mode);
  // Opened without truncating: the codec writes through it.
  file_ = FileHandle::adopt(::fdopen(made.get(), "wb"));
  if (file_) made.release();
  writing_ = name;
  aside_ = true;
  StopSignals::removeOnAbruptEnd(writing_);
}

CodecTarget::~CodecTarget() {
  file_.close();
  if (!aside_) return;
  ::unlink(writing_.c_str());
  StopSignals::removeOnAbruptEnd({});
}

bool CodecTarget::commit() {
  if (!aside_) return true;
  errno = 0;
  if (!(file_.isOpen() ? file_.close() : true) ||
      std::rename(writing_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    std::fputs(fillIn(tx("pavek-cli %1 : impossible de remplacer %2 : %3\n"), command_, target_,
                      FailureCause::ofError(error))
                   .c_str(),
               stderr);
    return false;
  }
  StopSignals::removeOnAbruptEnd({});
  aside_ = false;
  return true;
}

}  // namespace pavek::cli
