/*
 * Draws a progress line on a terminal and estimates how far the work has come. start sets the
 * total, beginItem and endItem bracket each item, and ticks lead to look, which redraws once 100
 * ms have passed since the last drawing. draw refreshes the estimate inside the item from the
 * process's write counter, then line builds the text and emit sends it. emit counts its own bytes
 * so that they are not taken for work, and shownLength_ records how many columns have to be
 * blanked.
 */
#include "cli/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::size_t kWidestName = 50;  // columns; the figures after it stay in one place
constexpr std::size_t kNarrowestName = 8;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long, takes
// one column.
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The characters of text, one string each, with everything that could move the cursor or
// is not UTF-8 shown as '?'.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (c >= 0x20 && c < 0x7F) {
      length = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    // The lead byte sets the length. When the text ends too soon or a continuation byte is wrong,
    // only this one byte becomes '?' and scanning resumes at the next, so valid characters after
    // the damage survive.
    bool whole = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole) {
      // U+0080..U+009F are control characters as well.
      const bool control = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      out.emplace_back(control ? std::string("?") : std::string(text.substr(i, length)));
      i += length;
    } else {
      out.emplace_back("?");
      ++i;
    }
  }
  return out;
}

std::string clockText(double seconds) {
  // Rounds to the nearest second and caps at 99:59:59. 3725.4 seconds give 1:02:05, and 59.6 give
  // 1:00.
  const long total = std::min(static_cast<long>(seconds + 0.5), 99L * 3600 + 59 * 60 + 59);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string speedText(double bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytesPerSecond / 1e6);
  std::string s = text;
  // French writes a decimal comma.
  if (textLanguage() == UiLanguage::French) std::replace(s.begin(), s.end(), '.', ',');
  return fillIn(tx("%1 Mo/s"), s);
}

// wchar counts the bytes passed to write calls, terminal output included, which is why draw
// subtracts ownBytes_ from it.
std::optional<std::uint64_t> writtenByThisProcess() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return std::nullopt;
  std::optional<std::uint64_t> written;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr) {
    unsigned long long value = 0;
    if (std::sscanf(line, "wchar: %llu", &value) == 1) {
      written = value;
      break;
    }
  }
  std::fclose(io);
  return written;
}

}  // namespace

TerminalProgress::Show TerminalProgress::choose(bool quiet, bool verbose) {
  if (quiet) return {};
  return {::isatty(STDERR_FILENO) == 1, verbose};
}

TerminalProgress::Surroundings TerminalProgress::terminal() {
  Surroundings s;
  s.now = [] { return Clock::now(); };
  s.columns = [] {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return int{size.ws_col};
    const char* columns = std::getenv("COLUMNS");
    const int value = columns != nullptr ? std::atoi(columns) : 0;
    return value > 0 ? value : 80;
  };
  s.write = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  s.bytesWritten = writtenByThisProcess;
  return s;
}

TerminalProgress::TerminalProgress(Show show, Surroundings surroundings)
    : show_(show), surroundings_(std::move(surroundings)) {
  started_ = surroundings_.now();
}

TerminalProgress::~TerminalProgress() {
  clear();
}

void TerminalProgress::start(std::uint64_t totalBytes) {
  total_ = totalBytes;
  done_ = 0;
  started_ = surroundings_.now();
}

void TerminalProgress::beginItem(std::string_view name, std::uint64_t bytes, std::uint64_t writes) {
  item_ = std::string(name);
  itemBytes_ = bytes;
  itemWrites_ = writes != 0 ? writes : bytes;
  itemInside_ = 0;
  writtenAtItem_.reset();
  if (show_.eachFile) {
    // The name would otherwise be appended to the progress line still on the screen.
    clear();
    emit(fitName(name, std::string_view::npos) + "\n");
  }
  if (!show_.line) return;
  // The first item is shown at once; later ones when the clock says so. What the process has
  // written is first read at the item's first drawing, so many small files cost no reads.
  if (!everDrawn_ || show_.eachFile) draw();
}

void TerminalProgress::endItem() {
  // Credits the full size whatever the estimate had reached; zeroing itemBytes_ then keeps
  // doneBytes from counting the item twice.
  done_ += itemBytes_;
  itemBytes_ = 0;
  itemInside_ = 0;
}

void TerminalProgress::setVolume(int volume) {
  volume_ = volume;
}

void TerminalProgress::clear() {
  if (shownLength_ == 0) return;
  // The second return leaves the cursor at the start of the blanked line, where other text can
  // begin.
  emit("\r" + std::string(shownLength_, ' ') + "\r");
  shownLength_ = 0;
}

// The estimate cannot push the sum past the total: with a total of 100, 80 done and 40 inside the
// item give 100, not 120.
std::uint64_t TerminalProgress::doneBytes() const {
  return std::min(done_ + std::min(itemInside_, itemBytes_), std::max(total_, done_));
}

// Cuts from the left because the end of a path tells files apart: ten characters in eight columns
// become "..." and the last five. With npos nothing is cut.
std::string TerminalProgress::fitName(std::string_view name, std::size_t columns) {
  const std::vector<std::string> shown = characters(name);
  std::string out;
  std::size_t first = 0;
  if (shown.size() > columns) {
    const std::size_t dots = std::min<std::size_t>(3, columns);
    out.assign(dots, '.');
    first = shown.size() - (columns - dots);
  }
  for (std::size_t i = first; i < shown.size(); ++i) out += shown[i];
  return out;
}

std::string TerminalProgress::line(int width) const {
  const std::uint64_t done = doneBytes();
  const int percent = total_ == 0 ? 100 : static_cast<int>(done * 100 / total_);
  const double elapsed = std::chrono::duration<double>(surroundings_.now() - started_).count();
  std::string figures = fillIn(tx("  %1 %  "), percent);
  // A speed taken over a very short time would jump about, so placeholders stand until half a
  // second has passed. 50 MB of 200 MB done in 10 s give 5.0 Mo/s and 0:30 left.
  if (elapsed >= 0.5 && done > 0) {
    const double speed = static_cast<double>(done) / elapsed;
    figures += fillIn(tx("%1  reste %2"), speedText(speed),
                      clockText(static_cast<double>(total_ - done) / speed));
  } else {
    figures += tx("-- Mo/s  reste --:--");
  }
  const std::string head = "disk " + std::to_string(volume_);
  const std::size_t room = static_cast<std::size_t>(std::max(width, 0));
  const std::size_t fixed = columnsOf(head) + 2 + columnsOf(figures);
  std::string text = head;
  // The name gives way first. If the fixed part takes 36 columns, a room of 79 leaves 43 for the
  // name, while a room of 43 leaves only seven and the name is dropped.
  if (room >= fixed + kNarrowestName) {
    const std::size_t nameRoom = std::min(room - fixed, kWidestName);
    const std::string name = fitName(item_, nameRoom);
    text += "  " + name + std::string(nameRoom - columnsOf(name), ' ');
  }
  text += figures;
  // A terminal narrower than the figures gets their beginning.
  const std::vector<std::string> shown = characters(text);
  if (shown.size() > room) {
    text.clear();
    for (std::size_t i = 0; i < room; ++i) text += shown[i];
  }
  return text;
}

void TerminalProgress::look() {
  if (!show_.line) return;
  if (surroundings_.now() - drawn_ >= kRedrawEvery) draw();
}

void TerminalProgress::draw() {
  if (surroundings_.bytesWritten) {
    if (auto written = surroundings_.bytesWritten(); written && *written >= ownBytes_) {
      const std::uint64_t work = *written - ownBytes_;
      if (!writtenAtItem_) writtenAtItem_ = work;
      if (work >= *writtenAtItem_ && itemWrites_ != 0) {
        // Scales expected writes to the item's share of the work: 30 bytes written of 120 expected
        // put a 200-byte item at 50. The cap covers items that write more than forecast.
        const double share =
            static_cast<double>(work - *writtenAtItem_) / static_cast<double>(itemWrites_);
        itemInside_ =
            static_cast<std::uint64_t>(std::min(share, 1.0) * static_cast<double>(itemBytes_));
      }
    }
  }
  // One column stays free, since filling the last one can make a terminal wrap, and the next "\r"
  // would then return to the wrong row.
  const std::string text = line(surroundings_.columns() - 1);
  const std::size_t length = columnsOf(text);
  std::string out = "\r" + text;
  if (length < shownLength_) out += std::string(shownLength_ - length, ' ');
  emit(out);
  // Keeps the widest length drawn since the last clear, so that clear blanks every column touched.
  shownLength_ = std::max(length, shownLength_);
  drawn_ = surroundings_.now();
  everDrawn_ = true;
}

void TerminalProgress::emit(std::string_view text) {
  ownBytes_ += text.size();
  surroundings_.write(text);
}

}  // namespace pavek::cli
