#pragma once

#include <string>

namespace pavek::test {

struct CliResult {
  int status = -1;
  int signal = 0;   // the signal that ended it, if one did
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs pavek-cli with the given words (already quoted where needed) in directory cwd, with no
// terminal: standard input is empty. Fails the test when it leaves anything in its temporary
// directory.
CliResult runCli(const std::string& words, const std::string& cwd);
// The same run by the user uid, with no groups (as root only).
CliResult runCliAs(unsigned uid, const std::string& words, const std::string& cwd);
// The same with input as the bytes of standard input.
CliResult runCliWithInput(const std::string& words, const std::string& cwd,
                          const std::string& input);

// The text of a file the command wrote to; empty when it wrote none.
std::string readOutput(const std::string& path);

// Single quotes for the shell.
std::string quoted(const std::string& word);

}  // namespace pavek::test
