/*
 * Turns three termination signals into either a stop request or an immediate end. The handler
 * counts signals and, when the process must end, cleans up from static buffers; ordinary code
 * later passes the request on to the watched abort flags through deliver. install prepares the
 * note before it sets the handler, and all of this state is shared by the whole process.
 */
#include "cli/stop_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

volatile std::sig_atomic_t g_signals = 0;
volatile std::sig_atomic_t g_takeStops = 0;
// Read by the handler: each is complete before its flag says so.
std::array<char, 4096> g_removePath{};
volatile std::sig_atomic_t g_hasRemovePath = 0;
termios g_terminal{};
volatile std::sig_atomic_t g_hasTerminal = 0;

std::array<std::uint16_t*, 8> g_watched{};
// The note of a first stop, in the interface language: made before the handler can run.
std::array<char, 256> g_note{};
std::size_t g_noteLength = 0;

void onSignal(int signal) {
  const int savedErrno = errno;
  g_signals = g_signals + 1;
  if (g_takeStops != 0 && g_signals == 1) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, g_note.data(), g_noteLength);
    errno = savedErrno;
    return;
  }
  if (g_hasRemovePath != 0) ::unlink(g_removePath.data());
  if (g_hasTerminal != 0) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
  // Ends with the signal's own status once the handler returns.
  std::signal(signal, SIG_DFL);
  // The signal is blocked while its own handler runs, so the raised copy stays pending and ends
  // the process on return.
  std::raise(signal);
  errno = savedErrno;
}

}  // namespace

void StopSignals::install() {
  const std::string note = tx("\nArrêt demandé ; un second signal arrête tout de suite.\n");
  g_noteLength = std::min(note.size(), g_note.size());
  std::memcpy(g_note.data(), note.data(), g_noteLength);
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a prompt waiting for Enter keeps waiting after a stop
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Blocks all three during the handler, so a different stop signal cannot interrupt it halfway.
    sigaddset(&action.sa_mask, signal);
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void StopSignals::takeStops(bool on) {
  g_takeStops = on ? 1 : 0;
}

bool StopSignals::requested() {
  return g_signals != 0;
}

void StopSignals::watch(std::uint16_t* abortFlag) {
  for (auto& slot : g_watched) {
    if (slot == nullptr) {
      slot = abortFlag;
      break;
    }
  }
  // A stop requested before this window opened must reach its flag too.
  deliver();
}

void StopSignals::unwatch(std::uint16_t* abortFlag) {
  for (auto& slot : g_watched) {
    if (slot == abortFlag) slot = nullptr;
  }
}

void StopSignals::deliver() {
  if (g_signals == 0) return;
  for (auto* flag : g_watched) {
    if (flag != nullptr) *flag = 1;
  }
}

void StopSignals::removeOnAbruptEnd(const std::string& path) {
  // Lowered before the copy, so a signal arriving midway cannot act on a half-written path. A path
  // that does not fit with its terminator is not registered.
  g_hasRemovePath = 0;
  if (path.empty() || path.size() >= g_removePath.size()) return;
  std::memcpy(g_removePath.data(), path.c_str(), path.size() + 1);
  g_hasRemovePath = 1;
}

StopSignals::Held::Held() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

// Puts back the earlier mask instead of unblocking, so an inner hold does not end an outer one.
StopSignals::Held::~Held() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::restoreOnAbruptEnd(const termios* settings) {
  g_hasTerminal = 0;
  if (settings == nullptr) return;
  g_terminal = *settings;
  g_hasTerminal = 1;
}

}  // namespace pavek::cli
