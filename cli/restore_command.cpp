#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "command.h"
#include "exit_status.h"
#include "option_parser.h"
#include "set_opening.h"
#include "stop_signals.h"

namespace pavek::cli {

int RestoreCommand(Arguments arguments) {
  OptionParser options({"--tree"}, {"--code-file"});
  if (!options.parse(arguments) || options.positional().size() < 2) {
    if (!options.error().empty()) {
      std::fprintf(stderr, "pavek-cli restore : %s\n", options.error().c_str());
    }
    std::fputs("usage: pavek-cli restore [--tree] [--code-file FILE] LASTVOL DEST [ENTRY...]\n",
               stderr);
    return kUsageStatus;
  }
  StopSignals::takeStops(true);
  const auto& words = options.positional();
  std::error_code ec;
  const std::filesystem::path destination = std::filesystem::absolute(words[1], ec);
  if (ec || !std::filesystem::is_directory(destination)) {
    std::fprintf(stderr, "pavek-cli restore : le répertoire %s n'existe pas\n", words[1].c_str());
    return kUsageStatus;
  }
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  SetOpening set(words[0], destination.lexically_normal().string());
  int status = set.open(code);
  if (status == kRefusedStatus || StopSignals::requested()) return status;

  std::set<std::string> wanted(words.begin() + 2, words.end());
  std::set<std::string> found;
  QuietStdout quiet;
  set.reader().ShowProgress();
  for (const auto& e : set.entries()) {
    if (!wanted.empty() && wanted.count(e.name) == 0) continue;
    found.insert(e.name);
    const ExtractResult result = set.reader().ExtractEntry(
        e.locator, e.name, set.destinationDirectory(), options.has("--tree") ? 1 : 0, &e.status);
    if (result == ExtractResult::Stopped && StopSignals::requested()) {
      std::fputs("Erreur : Restauration interrompue\n", stderr);
      status = kFailedStatus;
      break;
    }
    if (result != ExtractResult::Done) {
      std::fprintf(stderr, "Erreur : %s n'a pu être restauré.\n", e.name.c_str());
      status = kFailedStatus;
    }
  }
  set.reader().HideProgress();
  for (const auto& name : wanted) {
    if (found.count(name) == 0) {
      std::fprintf(stderr, "Erreur : %s n'est pas dans le catalogue.\n", name.c_str());
      status = kFailedStatus;
    }
  }
  return status;
}

}  // namespace pavek::cli
