/*
 * Fills a table of function pointers from the UDisks2 client library at run time, and gives it out
 * only when every call was found.
 */
#include "platform/udisks_library.h"

#include "platform/shared_library.h"

namespace pavek {

namespace {

bool load(const SharedLibrary& library, UdisksLibrary& calls) {
  // The chain stops at the first name not found, which leaves the later pointers null; get() then
  // returns nullptr, so callers need not test single calls.
  return library && library.find(calls.clientNewSync, "udisks_client_new_sync") &&
         library.find(calls.clientGetObjectManager, "udisks_client_get_object_manager") &&
         library.find(calls.clientSettle, "udisks_client_settle") &&
         library.find(calls.clientGetBlockForDev, "udisks_client_get_block_for_dev") &&
         library.find(calls.objectGetFilesystem, "udisks_object_get_filesystem") &&
         library.find(calls.filesystemCallMountSync, "udisks_filesystem_call_mount_sync") &&
         library.find(calls.filesystemCallUnmountSync, "udisks_filesystem_call_unmount_sync") &&
         library.find(calls.filesystemGetMountPoints, "udisks_filesystem_get_mount_points") &&
         library.find(calls.managerGetNameOwner, "g_dbus_object_manager_client_get_name_owner") &&
         library.find(calls.interfaceGetObject, "g_dbus_interface_get_object") &&
         library.find(calls.variantBuilderInit, "g_variant_builder_init") &&
         library.find(calls.variantBuilderEnd, "g_variant_builder_end") &&
         library.find(calls.objectUnref, "g_object_unref") &&
         library.find(calls.errorFree, "g_error_free") && library.find(calls.free, "g_free");
}

}  // namespace

const UdisksLibrary* UdisksLibrary::get() {
  // Function statics are initialised once, in this order, even with several threads calling: the
  // library is opened before load() uses it, and a failure is remembered, not tried again.
  static const SharedLibrary library("libudisks2.so.0");
  static UdisksLibrary calls;
  static const bool loaded = load(library, calls);
  return loaded ? &calls : nullptr;
}

}  // namespace pavek
