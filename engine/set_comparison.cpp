/*
 * Compares catalogue entries with the files on disk and words the differences in French. For a
 * file entry the tests run in the order presence, type, size, CRC, time, and the first that fails
 * is the only one reported. Along the way compare collects the host paths the set holds and their
 * top folders; a second pass walks those folders for files the set lacks. Results carry backslash
 * names, while disk access and the collected paths use slashes.
 */
#include "engine/set_comparison.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "engine/crc32.h"
#include "engine/increment_record.h"
#include "engine/restore_name.h"
#include "platform/quiet_open.h"
#include "platform/ui_text.h"
#include "platform/unique_dir.h"

namespace pavek {

namespace {

std::string hostOf(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string dosOf(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The CRC-32 of a file's bytes; nullopt when it cannot be read whole.
std::optional<std::uint32_t> crcOf(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since compare
  // looked at it; O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd =
      QuietOpen::at(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Crc32 crc;
  std::vector<std::uint8_t> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // The sum so far is dropped: a CRC over part of the file would pass for changed content
      // instead of an unreadable file.
      ok = false;
      break;
    }
    if (n == 0) break;
    crc.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return crc.value();
}

// Every regular file below folder (relative to root, "/"-separated), links not followed.
void filesBelow(const std::string& root, const std::string& folder, std::vector<std::string>& out) {
  const UniqueDir dir(::opendir((root + "/" + folder).c_str()));
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string relative = folder + "/" + name;
    struct stat st {};
    // An entry that vanished after readdir named it is passed over.
    if (::lstat((root + "/" + relative).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(relative);
    } else if (S_ISREG(st.st_mode)) {
      out.push_back(relative);
    }
  }
  for (const auto& sub : subfolders) filesBelow(root, sub, out);
}

}  // namespace

std::vector<SetComparison::Difference> SetComparison::compare(
    const std::vector<CatalogueEntry>& entries, const std::string& root, bool tree,
    bool compareTimes, bool notInSet, const OpenedSet* set) {
  std::vector<Difference> out;
  std::set<std::string> held;     // host paths below root the set holds
  std::set<std::string> folders;  // the set's top folders, walked for files it does not hold
  for (const CatalogueEntry& e : entries) {
    // Entries left out here are not noted in held either. A name ending in a backslash has no file
    // name to look for, and one that leaves root must not reach lstat.
    if (e.name.empty() || e.name.back() == '\\' || !RestoreName::staysInside(e.name) ||
        e.name == IncrementRecord::kName) {
      continue;
    }
    const std::string relative = hostOf(tree ? e.name : std::string(RestoreName::fileName(e.name)));
    // Noted before the tests, so that a file that differs or cannot be read is not also told as
    // absent from the set.
    held.insert(relative);
    // "dir\sub\file" adds "dir"; a file directly in root adds nothing, so root itself is never
    // walked for extra files. Without tree no name keeps a slash and the second pass has no folder
    // to visit.
    if (const std::size_t slash = relative.find('/'); slash != std::string::npos) {
      folders.insert(relative.substr(0, slash));
    }
    const std::string path = root + "/" + relative;
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as present.
    if (::lstat(path.c_str(), &st) != 0) {
      out.push_back({Kind::MissingOnDisk, e.name, {}});
      continue;
    }
    // Without a set, or without a row for the entry, it is compared as a plain file.
    if (const AttributeRow* row = set != nullptr ? set->rowOf(e) : nullptr;
        row != nullptr && row->kind != AttributeRow::Kind::File) {
      if (row->kind == AttributeRow::Kind::Symlink) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // readlink fails on anything that is not a link. It writes no closing zero, so n alone
        // gives the length of the target.
        if (n < 0) {
          out.push_back({Kind::Type, e.name, tx("pas un lien")});
        } else if (target.substr(0, static_cast<std::size_t>(n)) != row->linkTarget) {
          out.push_back({Kind::Content, e.name, tx("cible du lien")});
        }
      }
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      out.push_back(
          {Kind::Type, e.name, S_ISDIR(st.st_mode) ? tx("un répertoire") : tx("pas un fichier")});
      continue;
    }
    // The 32-bit size is read as unsigned: a stored -1294967296 stands for 3000000000. The disk
    // size keeps 64 bits, so a file exactly 4 GiB longer is still told apart.
    const auto setSize = static_cast<std::uint32_t>(e.status.st_size);
    const auto diskSize = static_cast<std::uint64_t>(st.st_size);
    if (diskSize != setSize) {
      out.push_back({Kind::Size, e.name, fillIn(tx("%1 octets au lieu de %2"), diskSize, setSize)});
      continue;
    }
    // An entry without a checksum goes on to the time test with only its size compared.
    if (const auto crc = e.extra.crc32()) {
      const auto onDisk = crcOf(path);
      if (!onDisk) {
        out.push_back({Kind::Content, e.name, tx("illisible")});
        continue;
      }
      if (*onDisk != *crc) {
        out.push_back({Kind::Content, e.name, {}});
        continue;
      }
    }
    if (compareTimes && static_cast<std::int64_t>(st.st_mtime) != e.status.st_mtime32) {
      out.push_back({Kind::Time, e.name, {}});
    }
  }
  for (const auto& folder : folders) {
    if (!notInSet) break;
    std::vector<std::string> files;
    filesBelow(root, folder, files);
    // readdir promises no order; sorting gives the same list for the same tree.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      if (held.count(f) == 0) out.push_back({Kind::NotInSet, dosOf(f), {}});
    }
  }
  return out;
}

std::string SetComparison::line(const Difference& d) {
  switch (d.kind) {
    case Kind::Size:
      return fillIn(tx("modifié : %1 (taille : %2)"), d.name, d.detail);
    case Kind::Content:
      return d.detail.empty() ? fillIn(tx("modifié : %1 (contenu)"), d.name)
                              : fillIn(tx("modifié : %1 (%2)"), d.name, d.detail);
    case Kind::Time:
      return fillIn(tx("modifié : %1 (date de modification)"), d.name);
    case Kind::Type:
      return fillIn(tx("modifié : %1 (%2 sur le disque)"), d.name, d.detail);
    case Kind::MissingOnDisk:
      return fillIn(tx("absent du disque : %1"), d.name);
    case Kind::NotInSet:
      return fillIn(tx("absent du backup : %1"), d.name);
  }
  // Reached only by a value outside the enum.
  return {};
}

}  // namespace pavek
