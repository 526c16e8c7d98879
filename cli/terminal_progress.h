#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pavek::cli {

// What a long command shows of its progress on standard error: one line that updates in place
// (disk, file, percent of the work by bytes, speed, time left) while standard error is a
// terminal, and with --verbose one line per file. Standard output never sees any of it.
class TerminalProgress {
 public:
  struct Show {
    bool line = false;      // the line that updates in place
    bool eachFile = false;  // one line per file (--verbose)
  };
  // What the line is drawn with; the real terminal by default, a fake one in tests.
  struct Surroundings {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<int()> columns;                 // width of the terminal
    std::function<void(std::string_view)> write;  // to standard error
    // Bytes the process has written so far, for the progress inside a long file; nullopt
    // where the system does not tell.
    std::function<std::optional<std::uint64_t>()> bytesWritten;
  };

  // --quiet shows nothing; otherwise the line when standard error is a terminal, and each
  // file with --verbose.
  static Show choose(bool quiet, bool verbose);
  static Surroundings terminal();

  explicit TerminalProgress(Show show, Surroundings surroundings = terminal());
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // True when anything is shown, so the caller knows whether the sizes are worth gathering.
  bool active() const { return show_.line || show_.eachFile; }

  void start(std::uint64_t totalBytes);
  // bytes: the item's share of the work. writes: what the process writes while doing it, when
  // that differs (a compressed copy before the stored form, say); it paces the line inside
  // the item.
  void beginItem(std::string_view name, std::uint64_t bytes, std::uint64_t writes = 0);
  void endItem();
  void setVolume(int volume);
  // Called often (the pump of the running work): redraws the line a few times a second.
  void tick() {
    if ((++ticks_ & kTicksPerLook) == 0) look();
  }
  // Takes the line off the screen before other text goes to standard error; the next tick
  // draws it again.
  void clear();

  // The line as it would be drawn now, at most width columns (for tests and the drawing).
  std::string line(int width) const;
  // A name made safe to show: control characters and broken UTF-8 become '?', cut from the
  // left with "..." to at most columns characters.
  static std::string fitName(std::string_view name, std::size_t columns);

 private:
  static constexpr std::uint32_t kTicksPerLook = 255;  // a look at the clock every 256 ticks

  void look();
  void draw();
  std::uint64_t doneBytes() const;
  void emit(std::string_view text);

  Show show_;
  Surroundings surroundings_;
  std::uint32_t ticks_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;  // bytes of the items that have ended
  std::string item_;
  std::uint64_t itemBytes_ = 0;
  std::uint64_t itemWrites_ = 0;
  std::uint64_t itemInside_ = 0;  // how far into the item, as best known
  std::optional<std::uint64_t> writtenAtItem_;
  std::uint64_t ownBytes_ = 0;  // what this class wrote itself, not the work's
  int volume_ = 1;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point drawn_{};
  std::size_t shownLength_ = 0;  // columns of the line on the screen now, 0 when none
  bool everDrawn_ = false;
};

}  // namespace pavek::cli
