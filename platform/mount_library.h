#pragma once

#include <libmount.h>

namespace pavek {

// The calls of libmount that the mount table and the direct mount service make, loaded when
// the first of them is needed (libmount brings libblkid and libselinux, which a command on
// files has no use for).
struct MountLibrary {
  decltype(&::mnt_new_table) newTable = nullptr;
  decltype(&::mnt_table_parse_file) tableParseFile = nullptr;
  decltype(&::mnt_new_iter) newIter = nullptr;
  decltype(&::mnt_table_next_fs) tableNextFs = nullptr;
  decltype(&::mnt_fs_get_devno) fsGetDevno = nullptr;
  decltype(&::mnt_fs_get_source) fsGetSource = nullptr;
  decltype(&::mnt_fs_get_target) fsGetTarget = nullptr;
  decltype(&::mnt_free_iter) freeIter = nullptr;
  decltype(&::mnt_unref_table) unrefTable = nullptr;
  decltype(&::mnt_new_context) newContext = nullptr;
  decltype(&::mnt_context_set_source) contextSetSource = nullptr;
  decltype(&::mnt_context_set_target) contextSetTarget = nullptr;
  decltype(&::mnt_context_set_mflags) contextSetMflags = nullptr;
  decltype(&::mnt_context_mount) contextMount = nullptr;
  decltype(&::mnt_context_umount) contextUmount = nullptr;
  decltype(&::mnt_context_get_status) contextGetStatus = nullptr;
  decltype(&::mnt_context_get_excode) contextGetExcode = nullptr;
  decltype(&::mnt_free_context) freeContext = nullptr;

  // Loaded once; nullptr when the library, or one of its calls, cannot be had: then no mount
  // table can be read, and nothing is mounted directly.
  static const MountLibrary* get();
};

}  // namespace pavek
