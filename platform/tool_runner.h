#pragma once

#include <string>
#include <vector>

namespace pavek {

// Runs a system tool (mtools, dosfstools) with an argument vector, never through a shell, with
// standard input empty so that no tool can stop to ask a question.
class ToolRunner {
 public:
  struct Result {
    bool started = false;  // false: the tool is not installed or could not be run
    int status = -1;       // exit status; -1 when it ended by a signal
    std::string out;
    std::string err;
    bool ok() const { return started && status == 0; }
  };

  // program: a bare name ("mcopy"), looked for in PATH and in /usr/sbin and /sbin, where
  // Debian puts mkfs.fat for every user. Any other name is refused.
  static Result run(const std::string& program, const std::vector<std::string>& arguments);
  // Where program is, empty when it is not installed.
  static std::string find(const std::string& program);
};

}  // namespace pavek
