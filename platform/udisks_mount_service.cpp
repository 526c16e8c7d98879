#include "platform/udisks_mount_service.h"

#include "platform/udisks_library.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// Casts between the interfaces of one GObject are plain pointer casts: the objects come from
// the client with those interfaces, and the checking casts would call into GObject by name.
template <typename To, typename From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);
}

GVariant* noOptions(const UdisksLibrary& lib) {
  GVariantBuilder builder;
  lib.variantBuilderInit(&builder, G_VARIANT_TYPE_VARDICT);
  return lib.variantBuilderEnd(&builder);
}

// The file-system interface of the block device with that number; a new reference, or nullptr.
UDisksFilesystem* filesystemOf(const UdisksLibrary& lib, UDisksClient* client, dev_t device) {
  lib.clientSettle(client);  // take in what the service announced since the last call
  UDisksBlock* block = lib.clientGetBlockForDev(client, device);
  if (block == nullptr) return nullptr;
  UDisksFilesystem* fs = nullptr;
  if (GDBusObject* object = lib.interfaceGetObject(as<GDBusInterface>(block))) {
    fs = lib.objectGetFilesystem(as<UDisksObject>(object));
  }
  lib.objectUnref(block);
  return fs;
}

}  // namespace

std::shared_ptr<UdisksMountService> UdisksMountService::connect() {
  const UdisksLibrary* const lib = UdisksLibrary::get();
  if (lib == nullptr) return nullptr;
  GError* error = nullptr;
  UDisksClient* client = lib->clientNewSync(nullptr, &error);
  if (client == nullptr) {
    if (error != nullptr) lib->errorFree(error);
    return nullptr;
  }
  GDBusObjectManager* manager = lib->clientGetObjectManager(client);
  gchar* owner = manager != nullptr
                     ? lib->managerGetNameOwner(as<GDBusObjectManagerClient>(manager))
                     : nullptr;
  if (owner == nullptr) {
    lib->objectUnref(client);
    return nullptr;
  }
  lib->free(owner);
  return std::shared_ptr<UdisksMountService>(new UdisksMountService(client));
}

UdisksMountService::~UdisksMountService() {
  UdisksLibrary::get()->objectUnref(client_);
}

std::string UdisksMountService::mount(const std::string&, dev_t device) {
  const UdisksLibrary& lib = *UdisksLibrary::get();
  lastError_.clear();
  UDisksFilesystem* fs = filesystemOf(lib, client_, device);
  if (fs == nullptr) {
    lastError_ = tx("UDisks2 n'y voit aucun système de fichiers connu");
    return {};
  }
  std::string where;
  gchar* path = nullptr;
  GError* error = nullptr;
  if (lib.filesystemCallMountSync(fs, noOptions(lib), &path, nullptr, &error)) {
    where = path;
    lib.free(path);
  } else if (const gchar* const* points = lib.filesystemGetMountPoints(fs);
             points != nullptr && points[0] != nullptr) {
    where = points[0];  // mounted meanwhile by someone else
  } else if (error != nullptr && error->message != nullptr) {
    lastError_ = error->message;
  }
  if (error != nullptr) lib.errorFree(error);
  lib.objectUnref(fs);
  return where;
}

bool UdisksMountService::unmount(const std::string&, dev_t device, const std::string&) {
  const UdisksLibrary& lib = *UdisksLibrary::get();
  UDisksFilesystem* fs = filesystemOf(lib, client_, device);
  if (fs == nullptr) return false;
  GError* error = nullptr;
  const bool done = lib.filesystemCallUnmountSync(fs, noOptions(lib), nullptr, &error);
  if (error != nullptr) lib.errorFree(error);
  lib.objectUnref(fs);
  return done;
}

}  // namespace pavek
