#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>

namespace pavek::cli {

// SIGINT, SIGTERM and SIGHUP on the command line. While a command can take a stop (it runs the
// engine), the first one is the stop request of the progress windows that are open: their
// abort flags are set at the engine's next pump, so the file in progress is dropped and the
// set or the restore ends as after "Voulez-vous arreter ?". A second one, or any one while no
// stop can be taken, ends the process at once. SIGPIPE is ignored: a write to a closed pipe
// fails with EPIPE and the command ends on its own.
class StopSignals {
 public:
  static void install();
  static void takeStops(bool on);
  static bool requested();

  // The abort flags of the open progress windows (at most a few at a time).
  static void watch(std::uint16_t* abortFlag);
  static void unwatch(std::uint16_t* abortFlag);
  // Sets every watched abort flag once a stop was requested; the pump calls it.
  static void deliver();

  // A file of our own removed when a signal ends the process at once (empty: none).
  static void removeOnAbruptEnd(const std::string& path);
  // Terminal settings put back when a signal ends the process at once (nullptr: none).
  static void restoreOnAbruptEnd(const termios* settings);

  // Holds the three signals back for its lifetime, so that a file can be made and named for
  // removal with no moment in between where a signal would end the process and leave it.
  class Held {
   public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    sigset_t previous_{};
  };
};

}  // namespace pavek::cli
