#pragma once

// Test-side knowledge of the set format, written independently of the engine: little-endian
// records built by hand, a model of how blocks fall onto disks of a given capacity, and
// readers for what the shelf holds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "disk_shelf.h"
#include "platform/file_status.h"

namespace pavek::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// byte + 2 * code[n mod L], the key running from the stored form's first byte.
inline Bytes scrambled(Bytes form, const std::string& code) {
  for (std::size_t n = 0; n < form.size() && !code.empty(); ++n) {
    form[n] =
        static_cast<std::uint8_t>(form[n] + 2 * static_cast<std::uint8_t>(code[n % code.size()]));
  }
  return form;
}

inline void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline std::uint16_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reproducible bytes that do not compress.
inline Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

struct Where {
  std::uint16_t volume = 1;
  std::uint32_t offset = 2;
  std::uint32_t length = 0;
  std::uint8_t method = 0;
  bool operator==(const Where&) const = default;
};

inline Bytes locatorBytes(const Where& w) {
  Bytes out;
  put16(out, w.volume);
  put32(out, w.offset);
  put32(out, w.length);
  out.push_back(w.method);
  return out;
}

inline Bytes statusBytes(const FileStatus& s) {
  Bytes out;
  put16(out, static_cast<std::uint16_t>(s.st_dev));
  put16(out, s.st_ino);
  put16(out, s.st_mode);
  put16(out, static_cast<std::uint16_t>(s.st_nlink));
  put16(out, static_cast<std::uint16_t>(s.st_uid));
  put16(out, static_cast<std::uint16_t>(s.st_gid));
  put16(out, static_cast<std::uint16_t>(s.st_rdev));
  put32(out, static_cast<std::uint32_t>(s.st_size));
  put32(out, static_cast<std::uint32_t>(s.st_atime32));
  put32(out, static_cast<std::uint32_t>(s.st_mtime32));
  put32(out, static_cast<std::uint32_t>(s.st_ctime32));
  return out;
}

inline Bytes entryBytes(const std::string& name, const Where& w, const FileStatus& s,
                        const std::string& extra = {}) {
  Bytes out(name.begin(), name.end());
  out.push_back(0);
  out.insert(out.end(), extra.begin(), extra.end());
  out.push_back(0);
  const Bytes l = locatorBytes(w), st = statusBytes(s);
  out.insert(out.end(), l.begin(), l.end());
  out.insert(out.end(), st.begin(), st.end());
  return out;
}

// The stored forms of a set laid onto fresh disks of one capacity, block by block, the way
// the format says: a block that does not fit the free space (whole clusters) opens the next
// volume; the end record goes whole behind the catalogue or alone on one more disk.
class SetModel {
 public:
  SetModel(std::uint64_t capacity, std::uint32_t cluster, std::uint16_t identifier)
      : capacity_(capacity), cluster_(cluster), identifier_(identifier) {
    newVolume();
  }

  Where add(const Bytes& storedForm, std::uint8_t method) {
    Where w{static_cast<std::uint16_t>(volumes.size()),
            static_cast<std::uint32_t>(volumes.back().size()),
            static_cast<std::uint32_t>(storedForm.size()), method};
    for (std::size_t at = 0; at < storedForm.size(); at += 1024) {
      const std::size_t n = std::min<std::size_t>(1024, storedForm.size() - at);
      if (n > free()) newVolume();
      volumes.back().insert(volumes.back().end(), storedForm.begin() + at,
                            storedForm.begin() + at + n);
    }
    return w;
  }

  // code check, 0, extra string, 0, catalogue locator, status (30 bytes), length, count,
  // "PEnd".
  void end(const Bytes& codeCheck, const Where& catalogue, const Bytes& status, std::uint32_t count,
           const std::string& extra = {}) {
    Bytes r = codeCheck;
    r.push_back(0);
    r.insert(r.end(), extra.begin(), extra.end());
    r.push_back(0);
    const Bytes l = locatorBytes(catalogue);
    r.insert(r.end(), l.begin(), l.end());
    r.insert(r.end(), status.begin(), status.end());
    put16(r, static_cast<std::uint16_t>(codeCheck.size() + extra.size() + 53));
    put32(r, count);
    r.insert(r.end(), {'P', 'E', 'n', 'd'});
    if (r.size() > free()) newVolume();
    volumes.back().insert(volumes.back().end(), r.begin(), r.end());
  }

  std::vector<Bytes> volumes;

 private:
  std::uint64_t free() const {
    const std::uint64_t used = (volumes.back().size() + cluster_ - 1) / cluster_ * cluster_;
    return capacity_ - used;
  }
  void newVolume() {
    Bytes v;
    put16(v, identifier_);
    volumes.push_back(v);
  }
  std::uint64_t capacity_;
  std::uint32_t cluster_;
  std::uint16_t identifier_;
};

// CRC-32 as gzip and PNG define it (reflected, polynomial 0xEDB88320), bit by bit.
inline std::uint32_t crc32ByHand(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

// "CRC32=" and the eight lower-case hex digits of the CRC-32 of bytes.
inline std::string crcField(const Bytes& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "CRC32=%08x", static_cast<unsigned>(crc32ByHand(bytes)));
  return text;
}

// pak.001, pak.002, ... as the shelf holds them, each from the disk of its number.
inline std::vector<Bytes> volumesOnShelf(const DiskShelf& shelf, const std::string& name) {
  std::vector<Bytes> out;
  for (int disk = 1; disk <= shelf.highest(); ++disk) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", disk);
    for (const auto& file : shelf.fileNames(disk)) {
      if (file == name + ext) out.push_back(shelf.readFile(disk, file));
    }
  }
  return out;
}

// The end record's 30-byte status part belongs to a temporary file; the model holds zeros
// there, and this copies the real ones over before comparing.
inline void adoptEndStatus(std::vector<Bytes>& expected, const std::vector<Bytes>& actual,
                           std::size_t codeLength) {
  if (expected.empty() || actual.empty()) return;
  Bytes& e = expected.back();
  const Bytes& a = actual.back();
  const std::size_t at = codeLength + 2 + 11;
  const std::size_t fromEnd = 53 + codeLength - at;
  if (e.size() < fromEnd || a.size() < fromEnd) return;
  std::copy(a.end() - static_cast<long>(fromEnd), a.end() - static_cast<long>(fromEnd) + 30,
            e.end() - static_cast<long>(fromEnd));
}

}  // namespace pavek::test
