/*
 * Runs pavek-cli under script(1), which supplies the pseudo-terminal, and collects its output from
 * files in a temporary directory.
 */
#include "terminal_runner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {

bool terminalAvailable() {
  return std::system("command -v script >/dev/null 2>&1") == 0;
}

TerminalResult runCliOnTerminal(const std::string& words, const std::string& cwd) {
  TestDirectory io;
  const std::string out = io.join("out");
  const std::string screen = io.join("screen");
  const std::string tmp = io.makeDirectory("tmp");
  const std::string inner = "cd " + quoted(cwd) + " && TMPDIR=" + quoted(tmp) + " " +
                            quoted(PAVEK_CLI) + " " + words + " >" + quoted(out);
  // The inner command is quoted as one word because script hands it to a shell of its own. Its -e
  // option passes on the child's exit status, without which the status below would be script's.
  const std::string command =
      "script -qfec " + quoted(inner) + " /dev/null </dev/null >" + quoted(screen) + " 2>&1";
  const int raw = std::system(command.c_str());
  TerminalResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readOutput(out);
  result.screen = readOutput(screen);
  return result;
}

}  // namespace pavek::test
