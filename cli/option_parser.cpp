/*
 * Sorts the words of a command line into flags, valued options and positional words, following the
 * options the command declares. The constructor stores the declared names, parse must run next,
 * and has, value and values then answer from what it collected. Asking for an option the command
 * does not declare aborts the program. The two functions at the end read a code from the file
 * named by --code-file.
 */
#include "cli/option_parser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// An undeclared name is a mistake in the program, not in the user's input, so it stops at once
// instead of reading as "not given".
[[noreturn]] void undeclared(std::string_view option) {
  std::fprintf(stderr, "pavek-cli : option %.*s non déclarée par la commande\n",
               static_cast<int>(option.size()), option.data());
  std::abort();
}

}  // namespace

OptionParser::OptionParser(std::span<const Option> options) {
  for (const Option& option : options) {
    (option.value.empty() ? flags_ : valued_).insert(option.name);
  }
}

bool OptionParser::has(std::string_view flag) const {
  // Valued options may be asked about too, since parse records both kinds in seen_.
  if (flags_.count(flag) == 0 && valued_.count(flag) == 0) undeclared(flag);
  return seen_.count(std::string(flag)) != 0;
}

// Stops at the first bad word with the reason in error_; what was collected before it stays in
// place, so the results are meaningful only after true.
bool OptionParser::parse(Arguments arguments) {
  bool onlyPositional = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    // An empty word and a lone "-" are shorter than 2 and count as positional.
    if (onlyPositional || word.size() < 2 || word[0] != '-') {
      positional_.emplace_back(word);
      continue;
    }
    if (word == "--") {
      onlyPositional = true;
      continue;
    }
    if (word[1] != '-') {
      // -q is an option mistyped, never a path: the options all begin with --.
      error_ =
          fillIn(tx("option inconnue %1 (les options s'écrivent --NOM ; un chemin qui commence "
                    "par - se donne après --)"),
                 word);
      return false;
    }
    // The whole word is compared, so "--name=value" is not split and is reported as unknown.
    if (flags_.count(word) != 0) {
      seen_.emplace(word);
    } else if (valued_.count(word) != 0) {
      if (i + 1 >= arguments.size()) {
        error_ = fillIn(tx("l'option %1 attend une valeur"), word);
        return false;
      }
      seen_.emplace(word);
      // The next word is taken whatever it looks like, even "--" or another option name. Repeats
      // are appended in order.
      values_[std::string(word)].emplace_back(arguments[++i]);
    } else {
      error_ = fillIn(tx("option inconnue %1"), word);
      return false;
    }
  }
  return true;
}

std::optional<std::string> OptionParser::value(std::string_view option) const {
  if (valued_.count(option) == 0) undeclared(option);
  auto it = values_.find(option);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  // When an option is repeated, the last one wins; values returns them all.
  return it->second.back();
}

std::vector<std::string> OptionParser::values(std::string_view option) const {
  if (valued_.count(option) == 0) undeclared(option);
  auto it = values_.find(option);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

// Only the first line is used. An empty file fails like an unreadable one, whereas a file starting
// with a line break gives an empty code.
std::optional<std::string> readCodeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    std::fputs(fillIn(tx("Erreur : impossible de lire le fichier de code %1\n"), path).c_str(),
               stderr);
    return std::nullopt;
  }
  // A file saved with CR LF line ends would otherwise leave the CR as part of the code.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// True without --code-file, leaving code untouched; false only when the file was named but could
// not be read, after readCodeFile has printed the reason.
bool readCodeOption(const OptionParser& options, std::optional<std::string>& code) {
  auto file = options.value("--code-file");
  if (!file) return true;
  code = readCodeFile(*file);
  return code.has_value();
}

}  // namespace pavek::cli
