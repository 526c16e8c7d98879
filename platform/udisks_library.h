#pragma once

#include <udisks/udisks.h>

namespace pavek {

// The calls of the UDisks2 client (and of the GLib and GIO beneath it) that the mount service
// makes. The library is loaded when a drive first asks for the service, so that commands on
// files never load GLib, GIO and UDisks2, nor pay for their start-up.
struct UdisksLibrary {
  decltype(&::udisks_client_new_sync) clientNewSync = nullptr;
  decltype(&::udisks_client_get_object_manager) clientGetObjectManager = nullptr;
  decltype(&::udisks_client_settle) clientSettle = nullptr;
  decltype(&::udisks_client_get_block_for_dev) clientGetBlockForDev = nullptr;
  decltype(&::udisks_object_get_filesystem) objectGetFilesystem = nullptr;
  decltype(&::udisks_filesystem_call_mount_sync) filesystemCallMountSync = nullptr;
  decltype(&::udisks_filesystem_call_unmount_sync) filesystemCallUnmountSync = nullptr;
  decltype(&::udisks_filesystem_get_mount_points) filesystemGetMountPoints = nullptr;
  decltype(&::g_dbus_object_manager_client_get_name_owner) managerGetNameOwner = nullptr;
  decltype(&::g_dbus_interface_get_object) interfaceGetObject = nullptr;
  decltype(&::g_variant_builder_init) variantBuilderInit = nullptr;
  decltype(&::g_variant_builder_end) variantBuilderEnd = nullptr;
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_error_free) errorFree = nullptr;
  decltype(&::g_free) free = nullptr;

  // Loaded once; nullptr when the library, or one of its calls, cannot be had: then there is
  // no UDisks2 service for this program, as on a machine without the service.
  static const UdisksLibrary* get();
};

}  // namespace pavek
