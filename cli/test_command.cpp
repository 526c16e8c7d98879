#include <cstdio>

#include "command.h"
#include "exit_status.h"
#include "option_parser.h"
#include "set_opening.h"

namespace pavek::cli {

int TestCommand(Arguments arguments) {
  OptionParser options({}, {"--code-file"});
  if (!options.parse(arguments) || options.positional().size() != 1) {
    if (!options.error().empty())
      std::fprintf(stderr, "pavek-cli test : %s\n", options.error().c_str());
    std::fputs("usage: pavek-cli test [--code-file FILE] LASTVOL\n", stderr);
    return kUsageStatus;
  }
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  SetOpening set(options.positional()[0]);
  int status = set.open(code);
  if (status == kRefusedStatus) return status;

  QuietStdout quiet;
  std::size_t bad = 0;
  bool temporaryFull = false;
  for (const auto& e : set.entries()) {
    const ExtractResult result = set.reader().TestEntry(e.locator, e.name, &e.status);
    if (result == ExtractResult::Done) continue;
    if (set.reader().LastFailure() == EntryFailure::TemporaryFull) {
      // Not the set's fault: say so once and stop, as every later entry would fail the same.
      std::fputs("Erreur : le répertoire temporaire est plein, le test ne peut continuer.\n",
                 stderr);
      temporaryFull = true;
      break;
    }
    std::fprintf(stderr, "Erreur : %s n'est pas intact.\n", e.name.c_str());
    ++bad;
  }
  if (const std::uint64_t left = set.set().leftoverBytes(); left != 0) {
    std::fprintf(stderr, "Erreur : %llu octet(s) du catalogue après sa dernière entrée.\n",
                 static_cast<unsigned long long>(left));
    status = kFailedStatus;
  }
  if (temporaryFull) return kFailedStatus;
  std::fprintf(stderr, "%zu entrée(s) vérifiée(s), %zu en erreur.\n", set.entries().size(), bad);
  return bad != 0 ? kFailedStatus : status;
}

}  // namespace pavek::cli
