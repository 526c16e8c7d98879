#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/stop_signals.h"
#include "pavek_version.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/private_temporary_directory.h"
#include "platform/ui_text.h"

namespace {

using pavek::cli::HelpText;

int help() {
  const std::string text = HelpText::full();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// --help or -h among the words before "--".
bool asksForHelp(const std::vector<std::string_view>& words) {
  for (const auto& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

// The codec's commands write beside their target and nothing in the temporary directory:
// they start without the private folder and its watcher process.
bool needsTemporaryDirectory(std::string_view command) {
  return command != "compress" && command != "expand";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return HelpText::general();
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return help();
  if (name == "--version") {
    std::printf("pavek-cli (%s) %s\n", pavek::kProductName, pavek::kVersion);
    return 0;
  }
  const pavek::cli::Command* command = pavek::cli::findCommand(name);
  if (command == nullptr) {
    // An option given before the command is named as an option, not as a command.
    const std::string text =
        name.size() > 1 && name[0] == '-'
            ? pavek::tx(
                  "pavek-cli : %1 est une option : la commande vient d'abord (pavek-cli "
                  "COMMANDE [OPTION...])\n")
            : pavek::tx("pavek-cli : commande inconnue %1\n");
    std::fputs(pavek::fillIn(text, name).c_str(), stderr);
    return HelpText::general();
  }
  const std::vector<std::string_view> arguments(argv + 2, argv + argc);
  if (asksForHelp(arguments)) return help();
  pavek::cli::OptionParser options(command->options);
  if (!options.parse(arguments)) return HelpText::usageError(command->name, options.error());
  // A write past a file-size limit is a write error of the command, never its sudden end.
  pavek::ignoreFileSizeSignal();
  pavek::cli::StopSignals::install();
  if (needsTemporaryDirectory(command->name)) pavek::PrivateTemporaryDirectory::setUp("pavek-cli");
  const int status = command->run(options);
  // A medium the command mounted is unmounted before it ends, and the person told.
  if (pavek::DriveTable::handBackAll()) {
    std::fputs((pavek::tx(pavek::kMediumOutText) + "\n").c_str(), stderr);
  }
  std::fflush(stdout);
  return status;
}
