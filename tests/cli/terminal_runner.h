#pragma once

#include <string>

namespace pavek::test {

struct TerminalResult {
  int status = -1;
  std::string out;     // standard output, sent to a file
  std::string screen;  // what the terminal showed: standard error (and the echo of input)
};

// True when script(1) is there to give pavek-cli a pseudo-terminal.
bool terminalAvailable();

// Runs pavek-cli like runCli, but with standard input and standard error on a pseudo-terminal
// (through script -qfec) while standard output still goes to a file.
TerminalResult runCliOnTerminal(const std::string& words, const std::string& cwd);

}  // namespace pavek::test
