/*
 * Keeps an append-only log of a backup under way and reads it back when a recovery needs it.
 * begin() writes a header, and each event then becomes one record through put(): a type byte, a
 * two-byte length and a payload. read() walks the same layout to rebuild an UnfinishedSet, so the
 * two sides must change together. A write that fails in put() drops the log, after which further
 * events are ignored. Record counters tie each sync to the records it covers, even when its answer
 * comes late.
 */
#include "engine/set_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "platform/dos_path.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "PAVEKWF\x01";
constexpr std::string_view kSuffix = ".catalogue";
constexpr char kVolume = 'V';
constexpr char kFile = 'F';
constexpr char kEntry = 'E';
constexpr char kClosed = 'C';
constexpr char kRow = 'A';
constexpr char kRowTooLarge = 'a';
// The largest length the two-byte field of a record head can hold.
constexpr std::size_t kMaxPayload = 0xffff;

// Writes one length byte and then the text, so text past 255 bytes is cut off.
void putString(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads bytes out of a whole file kept in memory; every read fails past its end.
class Cursor {
 public:
  explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool take(std::size_t n, const std::uint8_t*& out) {
    // Subtracting keeps the test free of overflow: at_ never passes the size, whereas at_ + n
    // could wrap for a huge n.
    if (bytes_.size() - at_ < n) return false;
    out = bytes_.data() + at_;
    at_ += n;
    return true;
  }
  bool string(std::string& out) {
    const std::uint8_t* p = nullptr;
    if (!take(1, p)) return false;
    const std::size_t n = *p;
    if (!take(n, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  // Only a reference: the bytes must outlive the cursor and stay unchanged while it reads.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// The payload must be exactly one entry record; bytes left over after it make it invalid, just as
// a short one is.
std::optional<CatalogueEntry> parseEntry(const std::vector<std::uint8_t>& record) {
  std::span<const std::uint8_t> bytes(record);
  CatalogueEntry entry;
  if (!readEntry(bytes, 'P', FileStatus{}, entry) || !bytes.empty()) return std::nullopt;
  return entry;
}

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

}  // namespace

// Closes the file but leaves it on disk, so a backup that stops without finished() can still be
// recovered.
SetJournal::~SetJournal() {
  file_.close();
}

std::string SetJournal::folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is passed over in favour of HOME.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/pavek";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/state/pavek";
}

std::vector<std::string> SetJournal::list() {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix) && it->is_regular_file(ec)) {
      found.push_back(it->path().string());
    }
  }
  // Directory iteration has no defined order; sorting the path strings makes the result
  // repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// The lock lasts as long as the returned descriptor is open, so the caller has to keep it for the
// whole recovery. LOCK_NB makes a held file fail at once instead of waiting, and O_NOFOLLOW
// refuses a symbolic link at path.
UniqueFd SetJournal::hold(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
  return fd;
}

// Only an unreadable file or a bad header gives nullopt. Damage further on ends the loop, and the
// records before it are still returned.
std::optional<UnfinishedSet> SetJournal::read(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  {
    FileHandle in = FileHandle::open(path, "rb");
    if (!in) return std::nullopt;
    std::uint8_t buffer[8192];
    for (std::size_t n; (n = in.read(buffer, sizeof buffer)) > 0;) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  }
  Cursor c(bytes);
  const std::uint8_t* p = nullptr;
  if (!c.take(kMagic.size(), p) || !std::equal(kMagic.begin(), kMagic.end(), p)) {
    return std::nullopt;
  }
  UnfinishedSet set;
  set.workFile = path;
  if (!c.take(2, p)) return std::nullopt;
  set.setIdentifier = unpackU16(p);
  if (!c.string(set.basePath) || !c.string(set.codeCheck)) return std::nullopt;
  if (set.basePath.size() < 5 || set.basePath.back() != '.') return std::nullopt;
  // Drops the three leading characters and the final dot: "a:\pak." has 7 characters, so substr(3,
  // 3) gives "pak".
  set.archiveName = set.basePath.substr(3, set.basePath.size() - 4);

  std::optional<std::string> started;
  while (!c.atEnd()) {
    if (!c.take(3, p)) break;  // a record cut short by the end of the backup
    const char type = static_cast<char>(p[0]);
    const std::size_t length = unpackU16(p + 1);
    if (!c.take(length, p)) break;
    std::vector<std::uint8_t> payload(p, p + length);
    // The payload starts with the two-byte volume number, so a shorter one matches no branch and
    // ends the reading.
    if (type == kVolume && length >= 2) {
      set.volumes.emplace_back(unpackU16(payload.data()),
                               std::string(payload.begin() + 2, payload.end()));
    } else if (type == kClosed && length == 10) {
      set.sealed[unpackU16(payload.data())] = {unpackU32(payload.data() + 2),
                                               unpackU32(payload.data() + 6)};
    } else if (type == kFile) {
      started = std::string(payload.begin(), payload.end());
    } else if (type == kRow) {
      set.attributeRows.push_back(std::move(payload));
    } else if (type == kRowTooLarge) {
      // The empty row keeps its place, because hard link rows name their first row by its index.
      set.attributeRows.emplace_back();
    } else if (type == kEntry) {
      auto entry = parseEntry(payload);
      if (!entry) break;
      set.entries.push_back(std::move(*entry));
      // Pushed together with the parsed entry, so that records[i] and entries[i] describe the same
      // file. The move has to come after parseEntry, which reads the payload.
      set.records.push_back(std::move(payload));
      // The file's entry is complete, so only a start with no entry after it is left as cutOff.
      started.reset();
    } else {
      break;
    }
  }
  set.cutOff = started;
  return set;
}

bool SetJournal::begin(std::string_view basePath, std::uint16_t setIdentifier,
                       std::string_view codeCheck) {
  const std::string dir = folder();
  std::error_code ec;
  // An error here is not tested; it shows when no file can be opened below.
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);  // the entry names of the user's files
  std::string name = std::string(basePath.size() > 4 ? basePath.substr(3, basePath.size() - 4)
                                                     : std::string_view("pak"));
  for (char& ch : name) {
    if (ch == '/' || ch == '\\') ch = '_';
  }
  const std::string stem = dir + "/" + name + "-" + hex4(setIdentifier);
  // Mode "x" fails on an existing file, so a taken name leads to the next: "pak-002a.catalogue",
  // then "pak-002a-2.catalogue", up to 99 tries.
  for (int n = 1; n < 100 && !file_; ++n) {
    path_ = stem + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(kSuffix);
    file_ = FileHandle::open(path_, "wxb");  // never another set's
  }
  if (!file_) {
    path_.clear();
    return false;
  }
  // Held while the backup runs: a recovery never takes the work file of a live backup.
  (void)::flock(::fileno(file_.get()), LOCK_EX | LOCK_NB);
  // Same order as read() expects: magic, identifier with its low byte first, base path, code
  // check.
  std::vector<std::uint8_t> header;
  for (const char c : kMagic) header.push_back(static_cast<std::uint8_t>(c));
  header.push_back(static_cast<std::uint8_t>(setIdentifier & 0xff));
  header.push_back(static_cast<std::uint8_t>(setIdentifier >> 8));
  putString(header, basePath);
  putString(header, codeCheck);
  if (file_.write(header.data(), header.size()) != header.size() || !file_.flush()) {
    file_.close();
    deleteFile(path_);
    path_.clear();
    return false;
  }
  // The name as well as the header, once: later flushes need only the data.
  if (file_) file_.sync();
  return true;
}

// With flush false the record waits in the stream until a later flush takes it along. An oversized
// payload is skipped without being counted. A 10-byte payload gets the head: type, 0x0a, 0x00.
void SetJournal::put(char type, const std::vector<std::uint8_t>& payload, bool flush) {
  if (!file_ || payload.size() > kMaxPayload) return;
  std::uint8_t head[3] = {static_cast<std::uint8_t>(type), 0, 0};
  packU16(static_cast<std::uint16_t>(payload.size()), head + 1);
  ++records_;
  if (file_.write(head, sizeof head) != sizeof head ||
      file_.write(payload.data(), payload.size()) != payload.size() || (flush && !file_.flush())) {
    drop();
  }
}

// Leaves file_ closed and path_ empty, which turns later puts and syncs into no-ops while the
// backup goes on.
void SetJournal::drop() {
  // A work file that cannot follow the backup would tell of a set that is not there.
  file_.close();
  deleteFile(path_);
  path_.clear();
}

void SetJournal::handOver() {
  if (file_ && !file_.flush()) drop();
}

void SetJournal::volumeCreated(std::uint16_t number, std::string_view hostPath) {
  std::vector<std::uint8_t> payload(2);
  packU16(number, payload.data());
  payload.insert(payload.end(), hostPath.begin(), hostPath.end());
  // Flushed with the volume's end: until then nothing on the volume counts for a recovery.
  put(kVolume, payload);
}

void SetJournal::volumeClosed(std::uint16_t number, std::uint64_t length, std::uint32_t crc) {
  // The length has only four bytes in the record. Without a seal, recovery knows the volume by its
  // identifier alone.
  if (length > 0xffffffffu) return;
  std::vector<std::uint8_t> payload(10);
  packU16(number, payload.data());
  packU32(static_cast<std::uint32_t>(length), payload.data() + 2);
  packU32(crc, payload.data() + 6);
  put(kClosed, payload);
}

void SetJournal::fileStarted(std::string_view name) {
  // Handed over with the file's first bytes (handOver) or with its entry record.
  put(kFile, std::vector<std::uint8_t>(name.begin(), name.end()), false);
}

void SetJournal::entryWritten(const std::vector<std::uint8_t>& record) {
  put(kEntry, record);
}

void SetJournal::attributeRow(const std::vector<std::uint8_t>& row) {
  if (row.size() > kMaxPayload) {
    // A bare marker still takes up one row, so the indexes of the rows after it stay right.
    put(kRowTooLarge, {}, false);
  } else {
    put(kRow, row, false);
  }
}

bool SetJournal::sync() {
  if (!file_) return true;
  // Set before the sync so that synced(ok) credits exactly the records put up to here.
  jobRecords_ = records_;
  const bool ok = file_.syncData();
  synced(ok);
  return ok;
}

std::optional<SyncJob> SetJournal::syncJob() {
  if (!file_) return std::nullopt;
  // Records kept back in the stream reach the file system before the job is built on them.
  if (!file_.flush()) {
    syncFailed_ = true;
    return std::nullopt;
  }
  jobRecords_ = records_;
  // The descriptor still belongs to file_, which has to stay open until the job is done.
  return SyncJob{SyncKind::FileData, ::fileno(file_.get()), file_.path()};
}

void SetJournal::synced(bool ok, std::uint64_t reach) {
  if (ok) {
    // Answers may come out of order: if a job reaching 9 is answered before one reaching 5, the
    // maximum keeps 9.
    syncedRecords_ = std::max(syncedRecords_, reach);
  } else {
    syncFailed_ = true;
  }
}

bool SetJournal::takeSyncFailure() {
  const bool failed = syncFailed_;
  syncFailed_ = false;
  return failed;
}

void SetJournal::finished() {
  file_.close();
  // The path is empty when begin() failed or the log was dropped, and then there is nothing to
  // delete.
  if (!path_.empty()) deleteFile(path_);
  path_.clear();
}

}  // namespace pavek
