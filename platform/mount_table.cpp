/*
 * Copies a mount table out of libmount into plain entries and finds a device in them. A missing
 * library or a file that cannot be parsed gives an empty list, just as a table without mounts
 * does.
 */
#include "platform/mount_table.h"

#include "platform/mount_library.h"

namespace pavek {

std::vector<MountTable::Entry> MountTable::read(const std::string& path) {
  std::vector<Entry> entries;
  const MountLibrary* const lib = MountLibrary::get();
  if (lib == nullptr) return entries;
  libmnt_table* table = lib->newTable();
  if (table == nullptr) return entries;
  if (lib->tableParseFile(table, path.c_str()) == 0) {
    libmnt_iter* iter = lib->newIter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (iter != nullptr && lib->tableNextFs(table, iter, &fs) == 0) {
      Entry e;
      e.device = lib->fsGetDevno(fs);
      // The strings belong to the table, so they are copied before unrefTable.
      if (const char* s = lib->fsGetSource(fs)) e.source = s;
      if (const char* t = lib->fsGetTarget(fs)) e.target = t;
      entries.push_back(std::move(e));
    }
    lib->freeIter(iter);
  }
  lib->unrefTable(table);
  return entries;
}

std::string MountTable::targetOf(const std::vector<Entry>& table, dev_t device) {
  for (const auto& e : table) {
    // Device 0 must not match entries that carry no device number.
    if (e.device == device && device != 0 && !e.target.empty()) return e.target;
  }
  return {};
}

}  // namespace pavek
