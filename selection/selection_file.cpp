#include "selection/selection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

// Reads lines of at most a given length from a file, in blocks, so that a file of any size or
// content is read in bounded memory.
class LineReader {
 public:
  enum class Result { Line, End, TooLong, Failed };

  explicit LineReader(FileHandle& file) : file_(file) {}

  // The next line without its line feed. A last line without one counts as a line.
  Result next(std::string& line, std::size_t maxLength) {
    line.clear();
    for (;;) {
      if (pos_ == size_) {
        if (!fill()) {
          if (failed_) return Result::Failed;
          return line.empty() ? Result::End : Result::Line;
        }
      }
      const char* start = buffer_ + pos_;
      const void* lf = std::memchr(start, '\n', size_ - pos_);
      const std::size_t take = lf != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
                                   : size_ - pos_;
      if (line.size() + take > maxLength) return Result::TooLong;
      line.append(start, take);
      pos_ += take;
      if (lf != nullptr) {
        ++pos_;
        return Result::Line;
      }
    }
  }

 private:
  bool fill() {
    pos_ = 0;
    size_ = file_.read(buffer_, sizeof buffer_);
    if (size_ == 0 && file_.failed()) failed_ = true;
    return size_ > 0;
  }

  FileHandle& file_;
  char buffer_[64 * 1024];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool failed_ = false;
};

// The decimal number at the start of text; 0 when it does not start with a digit. Counts too
// large for any list are held at the largest value: the lines run out first.
std::uint64_t leadingNumber(std::string_view text) {
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    n = n * 10 + digit;
  }
  return n;
}

// A control byte other than a tab: no text line holds one.
bool holdsControlBytes(std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

std::string withoutFinalBackslash(std::string_view text) {
  return std::string(text.substr(0, text.size() - 1));
}

// Whether an item text still names what it stands for, by its form.
bool stillThere(const std::string& text) {
  if (!text.empty() && text.back() == '\\') return isDirectory(withoutFinalBackslash(text));
  if (SelectionList::isUnexpandedDirectory(text)) return isDirectory(BracketToDir(text));
  return exists(text);
}

// The mode a new selection file gets: the old file's, else what the umask leaves of rw-rw-rw-.
mode_t newFileMode(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(FileHandle& file, std::string_view text) {
  return file.write(text.data(), text.size()) == text.size();
}

}  // namespace

SelectionFile::SaveResult SelectionFile::save(std::string_view path,
                                              const std::vector<SelectionItem>& items) {
  for (const SelectionItem& item : items) {
    if (item.text.find('\n') != std::string::npos ||
        (!item.text.empty() && item.text.back() == '\r')) {
      return SaveResult::Failed;
    }
  }
  // The file gets its name exactly as given; only the folders it goes into are matched.
  const std::optional<std::string> host = DosPath::toHostCreating(path);
  if (!host || host->empty() || host->back() == '/' || isDirectory(*host)) {
    return SaveResult::Failed;
  }
  // Beside the file, under a name of its own length: a name near the longest the file system
  // takes leaves no room for a suffix.
  const std::size_t slash = host->rfind('/');
  std::string temporary =
      (slash == std::string::npos ? std::string() : host->substr(0, slash + 1)) + ".pavek-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return SaveResult::Failed;
  const bool moded = ::fchmod(fd, newFileMode(*host)) == 0;
  ::close(fd);

  bool ok = moded;
  {
    FileHandle file = FileHandle::open(temporary, "wb");
    ok = ok && file.isOpen();
    if (ok) {
      file.setBuffer(64 * 1024);
      ok = writeAll(file, std::to_string(items.size()) + "\n");
      for (std::size_t i = 0; ok && i < items.size(); ++i) {
        ok = writeAll(file, items[i].text) && writeAll(file, "\n");
      }
      ok = ok && file.flush() && file.sync() && file.close();
    }
  }
  ok = ok && std::rename(temporary.c_str(), host->c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? SaveResult::Written : SaveResult::Failed;
}

std::vector<SelectionFile::Problem> SelectionFile::load(std::string_view path, SelectionList& list,
                                                        OtherReading otherReading) {
  std::vector<Problem> problems;
  FileHandle file = FileHandle::open(path, "rb");
  if (!file.isOpen()) return {Problem::Unreadable, Problem::Corrupt};
  LineReader reader(file);

  // The count line holds a few digits; a longer first line is no count line.
  constexpr std::size_t kMaxCountLine = 64;
  std::string line;
  switch (reader.next(line, kMaxCountLine)) {
    case LineReader::Result::Line:
      break;
    case LineReader::Result::TooLong:
      return {Problem::Corrupt};
    case LineReader::Result::End:
    case LineReader::Result::Failed:
      return {Problem::Unreadable, Problem::Corrupt};
  }
  const std::uint64_t count = leadingNumber(line);
  if (count == 0) return {Problem::Corrupt};

  std::vector<std::string> kept;
  std::uint64_t total = 0;
  bool missing = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const LineReader::Result read = reader.next(line, kMaxLine + 1);  // room for a CR
    if (read == LineReader::Result::End || read == LineReader::Result::Failed) {
      problems.push_back(Problem::Unreadable);
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (read == LineReader::Result::TooLong || line.size() > kMaxLine ||
        line.find('\0') != std::string::npos) {
      problems.push_back(Problem::Corrupt);
      break;
    }
    // A line of text that is no item (empty, a word) names nothing: noted and passed over.
    // One that is no text either means a file that is no selection file.
    if (!DosPath::isDosPath(line) || line.size() < 3) {
      if (holdsControlBytes(line)) {
        problems.push_back(Problem::Corrupt);
        break;
      }
      missing = true;
      continue;
    }
    std::string text = line;
    if (!stillThere(text) && otherReading != nullptr) {
      text = otherReading(line);  // a file written on a system of the Windows-1252 set
    }
    if (!stillThere(text)) {
      missing = true;
      continue;
    }
    if (text.back() == '\\' || SelectionList::isUnexpandedDirectory(text)) {
      kept.push_back(std::move(text));
    } else if (const auto length = SelectionList::readableLength(text)) {
      kept.push_back(std::move(text));
      total += *length;
    }
  }
  list.appendAll(std::move(kept));
  list.addLength(total);
  if (missing) problems.push_back(Problem::Missing);
  return problems;
}

}  // namespace pavek
