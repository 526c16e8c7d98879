/*
 * Asks questions on standard error and reads the answers from standard input, so standard output
 * stays free for the command's results.
 */
#include "cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/stop_signals.h"
#include "platform/ui_text.h"

namespace pavek::cli {

bool Terminal::present() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

bool Terminal::waitForEnter(std::string_view text) {
  std::fputs(fillIn(tx("%1 Appuyez sur Entrée pour continuer.\n"), text).c_str(), stderr);
  std::string line;
  return static_cast<bool>(std::getline(std::cin, line));
}

std::optional<std::string> Terminal::readHidden(std::string_view prompt) {
  std::fprintf(stderr, "%.*s ", static_cast<int>(prompt.size()), prompt.data());
  std::fflush(stderr);
  termios saved{};
  const bool canHide = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (canHide) {
    termios hidden = saved;
    hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Registered before echo goes off and dropped only after it is back, so a signal that ends the
    // process in between still restores the terminal.
    StopSignals::restoreOnAbruptEnd(&saved);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  std::string line;
  const bool ok = static_cast<bool>(std::getline(std::cin, line));
  if (canHide) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    StopSignals::restoreOnAbruptEnd(nullptr);
  }
  // The Enter that was typed is not echoed, so the cursor is still on the prompt's line.
  std::fputc('\n', stderr);
  if (!ok) return std::nullopt;
  return line;
}

}  // namespace pavek::cli
