#pragma once

#include <span>
#include <string_view>

namespace pavek::cli {

class OptionParser;

// The words after a command's name.
using Arguments = std::span<const std::string_view>;
// A command receives its words parsed by the options its table entry declares, and answers
// the process exit status.
using CommandFunction = int (*)(const OptionParser& options);

// Exit status of a command that failed inside the codec, after "Fatal error: " and its message.
inline constexpr int kFatalStatus = 255;
// Exit status for a command line that names no known command or has the wrong words.
inline constexpr int kUsageStatus = 2;

int BackupCommand(const OptionParser& options);
int ListCommand(const OptionParser& options);
int RestoreCommand(const OptionParser& options);
int TestCommand(const OptionParser& options);
int CompressCommand(const OptionParser& options);
int ExpandCommand(const OptionParser& options);
int RecoverCommand(const OptionParser& options);
int CompareCommand(const OptionParser& options);

}  // namespace pavek::cli
