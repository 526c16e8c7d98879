#include "platform/udisks_mount_service.h"

#include <udisks/udisks.h>
#include "platform/ui_text.h"

namespace pavek {

namespace {

GVariant* noOptions() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  return g_variant_builder_end(&builder);
}

// The file-system interface of the block device with that number; a new reference, or nullptr.
UDisksFilesystem* filesystemOf(UDisksClient* client, dev_t device) {
  udisks_client_settle(client);  // take in what the service announced since the last call
  UDisksBlock* block = udisks_client_get_block_for_dev(client, device);
  if (block == nullptr) return nullptr;
  UDisksFilesystem* fs = nullptr;
  if (GDBusObject* object = g_dbus_interface_get_object(G_DBUS_INTERFACE(block))) {
    fs = udisks_object_get_filesystem(UDISKS_OBJECT(object));
  }
  g_object_unref(block);
  return fs;
}

}  // namespace

std::shared_ptr<UdisksMountService> UdisksMountService::connect() {
  GError* error = nullptr;
  UDisksClient* client = udisks_client_new_sync(nullptr, &error);
  if (client == nullptr) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  GDBusObjectManager* manager = udisks_client_get_object_manager(client);
  gchar* owner =
      manager != nullptr
          ? g_dbus_object_manager_client_get_name_owner(G_DBUS_OBJECT_MANAGER_CLIENT(manager))
          : nullptr;
  if (owner == nullptr) {
    g_object_unref(client);
    return nullptr;
  }
  g_free(owner);
  return std::shared_ptr<UdisksMountService>(new UdisksMountService(client));
}

UdisksMountService::~UdisksMountService() {
  g_object_unref(client_);
}

std::string UdisksMountService::mount(const std::string&, dev_t device) {
  lastError_.clear();
  UDisksFilesystem* fs = filesystemOf(client_, device);
  if (fs == nullptr) {
    lastError_ = tx("UDisks2 n'y voit aucun système de fichiers connu");
    return {};
  }
  std::string where;
  gchar* path = nullptr;
  GError* error = nullptr;
  if (udisks_filesystem_call_mount_sync(fs, noOptions(), &path, nullptr, &error)) {
    where = path;
    g_free(path);
  } else if (const gchar* const* points = udisks_filesystem_get_mount_points(fs);
             points != nullptr && points[0] != nullptr) {
    where = points[0];  // mounted meanwhile by someone else
  } else if (error != nullptr && error->message != nullptr) {
    lastError_ = error->message;
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(fs);
  return where;
}

bool UdisksMountService::unmount(const std::string&, dev_t device, const std::string&) {
  UDisksFilesystem* fs = filesystemOf(client_, device);
  if (fs == nullptr) return false;
  GError* error = nullptr;
  const bool done = udisks_filesystem_call_unmount_sync(fs, noOptions(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  g_object_unref(fs);
  return done;
}

}  // namespace pavek
