#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {

// pavek-cli started without waiting for it, so that a test can signal it while it works. Its
// standard input is empty, its output goes to files, its TMPDIR is a folder of its own.
class CliProcess {
 public:
  enum class Stdout { File, ClosedPipe };
  CliProcess(const std::string& words, const std::string& cwd, Stdout out = Stdout::File);
  ~CliProcess();  // a process still running is killed
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void signal(int number) const;
  bool running();
  // Waits until it stops itself (PAVEK_TEST_STOP_AT_DISK); false when it ended first.
  bool waitStopped(int timeoutSeconds = 120);
  // Waits for the end (at most timeoutSeconds, then kills it). status is the exit status, or
  // -1 with signal set when a signal ended it.
  CliResult wait(int timeoutSeconds = 120);
  // Its TMPDIR.
  std::string temporaryDirectory() const { return io_.join("tmp"); }
  // True once nothing is left in its temporary directory (given a moment for the watcher).
  bool temporaryFilesGone(int timeoutMilliseconds = 5000) const;

 private:
  TestDirectory io_;
  pid_t pid_ = -1;
  int raw_ = 0;
  bool ended_ = false;
};

}  // namespace pavek::test
