#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pavek::cli {

// The person at the terminal, when there is one.
class Terminal {
 public:
  static bool present();  // standard input and standard error are terminals
  // Shows text on standard error and waits for Enter; false at the end of input.
  static bool waitForEnter(std::string_view text);
  // Reads one line with echo off after prompt; nullopt at the end of input.
  static std::optional<std::string> readHidden(std::string_view prompt);
};

}  // namespace pavek::cli
