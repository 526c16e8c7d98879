#pragma once

#include <span>
#include <string_view>

#include "cli/command.h"

namespace pavek::cli {

// How an option shows in its command's usage line.
enum class OptionShape {
  Optional,    // [--tree]
  Required,    // --to DIR
  Repeated,    // [--exclude MOTIF]...
  OrPrevious,  // in the brackets of the option before it, after a bar: [--quiet|--verbose];
               // after a required one: (--to DIR | --to-images DIR)
  InPrevious,  // in the brackets of the option before it: [--files-from FILE [--null]]
};

// One option of a command, declared once: the parser, the usage line and --help read it.
struct Option {
  std::string_view name;   // "--code-file"
  std::string_view value;  // the name of its value in the usage ("FILE"); empty for a flag
  OptionShape shape = OptionShape::Optional;
  // Its lines in --help, wrapped, continuation lines after a newline; empty when the
  // command's own text tells it.
  std::string_view help;
  // Told once, in the closing part of --help, rather than under each command.
  bool toldOnce = false;
};

// One command of pavek-cli.
struct Command {
  std::string_view name;
  std::span<const Option> options;
  std::string_view operands;  // the words after the options: "LASTVOL DEST [ENTRY...]"
  std::string_view help;      // its paragraph in --help, wrapped
  CommandFunction run;
  std::string_view helpAfter = {};  // what --help tells after the lines of its options
};

// Every command, in the order --help shows them.
std::span<const Command> commandTable();
// The command called name; nullptr when there is none.
const Command* findCommand(std::string_view name);

}  // namespace pavek::cli
