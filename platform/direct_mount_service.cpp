#include "platform/direct_mount_service.h"

#include <libmount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
  if (::mkdtemp(target.data()) == nullptr) return {};
  libmnt_context* cxt = mnt_new_context();
  bool mounted = false;
  if (cxt != nullptr) {
    mnt_context_set_source(cxt, deviceNode.c_str());
    mnt_context_set_target(cxt, target.c_str());
    mnt_context_set_mflags(cxt, MS_NOSUID | MS_NODEV);
    const int rc = mnt_context_mount(cxt);
    mounted = rc == 0 && mnt_context_get_status(cxt) == 1;
    if (!mounted) {
      char text[256] = "";
      mnt_context_get_excode(cxt, rc, text, sizeof text);
      lastError_ = text[0] != '\0' ? std::string(text) : tx("le noyau refuse de le monter");
    }
    mnt_free_context(cxt);
  }
  if (!mounted) {
    ::rmdir(target.c_str());
    return {};
  }
  return target;
}

bool DirectMountService::unmount(const std::string&, dev_t, const std::string& target) {
  libmnt_context* cxt = mnt_new_context();
  if (cxt == nullptr) return false;
  mnt_context_set_target(cxt, target.c_str());
  const bool done = mnt_context_umount(cxt) == 0 && mnt_context_get_status(cxt) == 1;
  mnt_free_context(cxt);
  // Only a folder this service made is removed.
  if (done && target.rfind(mountRoot_ + "/", 0) == 0) ::rmdir(target.c_str());
  return done;
}

}  // namespace pavek
