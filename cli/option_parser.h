#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/command_table.h"

namespace pavek::cli {

// The words of one command: flags ("--tree"), options with a value ("--to DIR") and the
// positional words, in order, by the options of the command's table entry. Unknown words
// beginning with "-" (but "-" alone) are errors; after "--" every word is positional.
class OptionParser {
 public:
  explicit OptionParser(std::span<const Option> options);

  // False with a message in error() for an unknown option or a missing value.
  bool parse(Arguments arguments);
  const std::string& error() const { return error_; }

  // Asking for an option the command does not declare is a fault of the program: it ends.
  bool has(std::string_view flag) const;
  // The last value given to option.
  std::optional<std::string> value(std::string_view option) const;
  // Every value given to an option that may be repeated (--exclude), in order.
  std::vector<std::string> values(std::string_view option) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::set<std::string_view> flags_;
  std::set<std::string_view> valued_;
  std::set<std::string> seen_;
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  std::vector<std::string> positional_;
  std::string error_;
};

// Reads the protection code from the first line of a file; nullopt (and a message on standard
// error) when it cannot be read.
std::optional<std::string> readCodeFile(const std::string& path);
// The code of --code-file into code when the option was given; false when its file cannot be read.
bool readCodeOption(const OptionParser& options, std::optional<std::string>& code);

}  // namespace pavek::cli
