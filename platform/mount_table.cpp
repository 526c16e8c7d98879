#include "platform/mount_table.h"

#include <libmount.h>

namespace pavek {

std::vector<MountTable::Entry> MountTable::read(const std::string& path) {
  std::vector<Entry> entries;
  libmnt_table* table = mnt_new_table();
  if (table == nullptr) return entries;
  if (mnt_table_parse_file(table, path.c_str()) == 0) {
    libmnt_iter* iter = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (iter != nullptr && mnt_table_next_fs(table, iter, &fs) == 0) {
      Entry e;
      e.device = mnt_fs_get_devno(fs);
      if (const char* s = mnt_fs_get_source(fs)) e.source = s;
      if (const char* t = mnt_fs_get_target(fs)) e.target = t;
      entries.push_back(std::move(e));
    }
    mnt_free_iter(iter);
  }
  mnt_unref_table(table);
  return entries;
}

std::string MountTable::targetOf(const std::vector<Entry>& table, dev_t device) {
  for (const auto& e : table) {
    if (e.device == device && device != 0 && !e.target.empty()) return e.target;
  }
  return {};
}

}  // namespace pavek
