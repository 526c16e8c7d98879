#pragma once

namespace pavek::cli {

// Silences standard output while it lives: the codec's progress dots and ratio reports are no
// output of the set commands, and must never mix with what list prints.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace pavek::cli
