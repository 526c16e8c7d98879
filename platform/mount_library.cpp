/*
 * Fills a table of function pointers from libmount at run time. The first call of get() loads the
 * library and looks up the entries; later calls return the same table, or the same nullptr. A
 * caller that got a table may use any of its pointers without testing it.
 */
#include "platform/mount_library.h"

#include "platform/shared_library.h"

namespace pavek {

namespace {

bool load(const SharedLibrary& library, MountLibrary& calls) {
  // The chain stops at the first name not found and leaves the later pointers null; get() then
  // answers nullptr, so a half-filled table never reaches a caller.
  return library && library.find(calls.newTable, "mnt_new_table") &&
         library.find(calls.tableParseFile, "mnt_table_parse_file") &&
         library.find(calls.newIter, "mnt_new_iter") &&
         library.find(calls.tableNextFs, "mnt_table_next_fs") &&
         library.find(calls.fsGetDevno, "mnt_fs_get_devno") &&
         library.find(calls.fsGetSource, "mnt_fs_get_source") &&
         library.find(calls.fsGetTarget, "mnt_fs_get_target") &&
         library.find(calls.freeIter, "mnt_free_iter") &&
         library.find(calls.unrefTable, "mnt_unref_table") &&
         library.find(calls.newContext, "mnt_new_context") &&
         library.find(calls.contextSetSource, "mnt_context_set_source") &&
         library.find(calls.contextSetTarget, "mnt_context_set_target") &&
         library.find(calls.contextSetMflags, "mnt_context_set_mflags") &&
         library.find(calls.contextMount, "mnt_context_mount") &&
         library.find(calls.contextUmount, "mnt_context_umount") &&
         library.find(calls.contextGetStatus, "mnt_context_get_status") &&
         library.find(calls.contextGetExcode, "mnt_context_get_excode") &&
         library.find(calls.freeContext, "mnt_free_context");
}

}  // namespace

const MountLibrary* MountLibrary::get() {
  static const SharedLibrary library("libmount.so.1");
  static MountLibrary calls;
  static const bool loaded = load(library, calls);
  return loaded ? &calls : nullptr;
}

}  // namespace pavek
