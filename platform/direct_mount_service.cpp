/*
 * Mounts a device on a freshly made folder and takes it down again, through a libmount context
 * that lives for one call. Both directions need the library to be there and count as done only
 * when the return code and the context's status agree. A mount that fails removes its folder
 * again, so an empty answer leaves no new mount folder behind.
 */
#include "platform/direct_mount_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/mount_library.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

std::string baseName(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string DirectMountService::mount(const std::string& deviceNode, dev_t) {
  lastError_.clear();
  std::error_code ec;
  std::filesystem::create_directories(mountRoot_, ec);
  // A new folder at every mount, as a desktop names each medium by its own label.
  std::string target = mountRoot_ + "/" + baseName(deviceNode) + "-XXXXXX";
  // mkdtemp writes the real name over the X's in target itself, so for /dev/sdb1 the folder is
  // "sdb1-" and six characters under mountRoot_. A failure of create_directories shows up here
  // too.
  if (::mkdtemp(target.data()) == nullptr) return {};
  const MountLibrary* const lib = MountLibrary::get();
  libmnt_context* cxt = lib != nullptr ? lib->newContext() : nullptr;
  bool mounted = false;
  if (cxt != nullptr) {
    lib->contextSetSource(cxt, deviceNode.c_str());
    lib->contextSetTarget(cxt, target.c_str());
    lib->contextSetMflags(cxt, MS_NOSUID | MS_NODEV);
    const int rc = lib->contextMount(cxt);
    mounted = rc == 0 && lib->contextGetStatus(cxt) == 1;
    if (!mounted) {
      char text[256] = "";
      // The message comes out of the context, so it has to be read before freeContext.
      lib->contextGetExcode(cxt, rc, text, sizeof text);
      lastError_ = text[0] != '\0' ? std::string(text) : tx("le noyau refuse de le monter");
    }
    lib->freeContext(cxt);
  }
  if (!mounted) {
    ::rmdir(target.c_str());
    return {};
  }
  return target;
}

bool DirectMountService::unmount(const std::string&, dev_t, const std::string& target) {
  const MountLibrary* const lib = MountLibrary::get();
  libmnt_context* cxt = lib != nullptr ? lib->newContext() : nullptr;
  if (cxt == nullptr) return false;
  lib->contextSetTarget(cxt, target.c_str());
  const bool done = lib->contextUmount(cxt) == 0 && lib->contextGetStatus(cxt) == 1;
  lib->freeContext(cxt);
  // Only a folder this service made is removed.
  if (done && target.rfind(mountRoot_ + "/", 0) == 0) ::rmdir(target.c_str());
  return done;
}

}  // namespace pavek
