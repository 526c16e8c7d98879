#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/help_text.h"
#include "cli/private_temporary_directory.h"
#include "cli/stop_signals.h"
#include "pavek_version.h"
#include "platform/file_services.h"

namespace {

using pavek::cli::Command;

// Add a command here and in command.h, with its own source file.
constexpr std::array kCommands = {
    Command{"backup",
            "[--compress] [--protect] [--code-file FILE] [--tree] [--recurse] [--quick-clear]\n"
            "                   [--name NAME] [--disk-size SIZE] [--quiet|--verbose]\n"
            "                   (--to DIR | --to-images DIR) PATH...",
            &pavek::cli::BackupCommand},
    Command{"list", "[--code-file FILE] LASTVOL", &pavek::cli::ListCommand},
    Command{"restore", "[--tree] [--code-file FILE] [--quiet|--verbose] LASTVOL DEST [ENTRY...]",
            &pavek::cli::RestoreCommand},
    Command{"test", "[--code-file FILE] [--quiet|--verbose] LASTVOL", &pavek::cli::TestCommand},
    Command{"recover", "[--code-file FILE] DIR", &pavek::cli::RecoverCommand},
    Command{"compress", "SRC DST", &pavek::cli::CompressCommand},
    Command{"expand", "SRC DST", &pavek::cli::ExpandCommand},
};

int usage() {
  std::fputs("usage:\n", stderr);
  for (const Command& command : kCommands) {
    std::fprintf(stderr, "  pavek-cli %.*s %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.usage.size()), command.usage.data());
  }
  return pavek::cli::kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    std::fwrite(pavek::cli::kHelpText.data(), 1, pavek::cli::kHelpText.size(), stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("pavek-cli (%s) %s\n", pavek::kProductName, pavek::kVersion);
    return 0;
  }
  // A write past a file-size limit is a write error of the command, never its sudden end.
  pavek::ignoreFileSizeSignal();
  const std::vector<std::string_view> arguments(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (command.name == name) {
      for (const auto& word : arguments) {
        if (word == "--help") {
          std::fwrite(pavek::cli::kHelpText.data(), 1, pavek::cli::kHelpText.size(), stdout);
          return 0;
        }
      }
      pavek::cli::StopSignals::install();
      pavek::cli::PrivateTemporaryDirectory::setUp();
      const int status = command.run(arguments);
      std::fflush(stdout);
      return status;
    }
  }
  return usage();
}
