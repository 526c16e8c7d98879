#pragma once

#include <string>
#include <string_view>

#include "cli/command_table.h"

namespace pavek::cli {

// What the command table gives the person at the terminal.
class HelpText {
 public:
  // What `pavek-cli --help` prints.
  static std::string full();
  // The usage of a command, wrapped: "pavek-cli NAME [...] OPERANDS", each line after the
  // first indented by indent spaces more than its start.
  static std::string usage(const Command& command, std::size_t indent);
  // "usage:" and every command's usage on standard error; answers kUsageStatus.
  static int general();
  // "pavek-cli NAME : message" (when there is one) and the command's usage on standard
  // error; answers kUsageStatus.
  static int usageError(std::string_view commandName, std::string_view message = {});
};

}  // namespace pavek::cli
