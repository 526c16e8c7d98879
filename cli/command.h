#pragma once

#include <span>
#include <string_view>

namespace pavek::cli {

// A subcommand receives the words after its name and answers the process exit status.
using Arguments = std::span<const std::string_view>;
using CommandFunction = int (*)(Arguments arguments);

struct Command {
  std::string_view name;
  std::string_view usage;  // the words after the name, for the help text
  CommandFunction run;
};

// Exit status of a command that failed inside the codec, after "Fatal error: " and its message.
inline constexpr int kFatalStatus = 255;
// Exit status for a command line that names no known command or has the wrong words.
inline constexpr int kUsageStatus = 2;

int BackupCommand(Arguments arguments);
int ListCommand(Arguments arguments);
int RestoreCommand(Arguments arguments);
int TestCommand(Arguments arguments);
int CompressCommand(Arguments arguments);
int ExpandCommand(Arguments arguments);
int RecoverCommand(Arguments arguments);

}  // namespace pavek::cli
