#include <cstdio>

#include "cli/command.h"
#include "cli/entry_words.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/set_opening.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"

namespace pavek::cli {

int ListCommand(const OptionParser& options) {
  if (options.positional().empty()) return HelpText::usageError("list");
  StopSignals::takeStops(true);
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  SetOpening set(options.positional()[0]);
  int status = set.open(code);
  if (status == kRefusedStatus) return status;
  // name, st_size, StoredLength, Method, Volume, Offset; --long adds the checksum ("-" for
  // an entry without one) and the name field as stored
  const bool long_ = options.has("--long");
  // A name from the disk must not break the one-line-per-entry form.
  auto printable = [](const std::string& name) { return ShownName(name); };
  bool allNamed = true;
  const auto& words = options.positional();
  const std::vector<std::size_t> chosen = chosenEntries(
      set.entries(), std::vector<std::string>(words.begin() + 1, words.end()), options, allNamed);
  if (!allNamed) status = kFailedStatus;
  for (const std::size_t index : chosen) {
    const CatalogueEntry& e = set.entries()[index];
    const std::string name = printable(e.name);
    std::printf("%s\t%d\t%u\t%u\t%u\t%u", name.c_str(), e.status.st_size, e.locator.storedLength,
                e.locator.method, e.locator.volume, e.locator.offset);
    if (long_) {
      const auto crc = e.extra.crc32();
      if (crc) {
        std::printf("\tCRC32=%08x", *crc);
      } else {
        std::fputs("\t-", stdout);
      }
      std::printf("\t%s", printable(e.storedName).c_str());
    }
    std::fputc('\n', stdout);
    if (std::ferror(stdout) != 0) break;
  }
  // A reader that went away (list | head -1) ends the listing; nothing more to say.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return kFailedStatus;
  if (const std::uint64_t left = set.set().leftoverBytes(); left != 0) {
    std::fprintf(stderr, "Erreur : %llu octet(s) du catalogue après sa dernière entrée.\n",
                 static_cast<unsigned long long>(left));
    status = kFailedStatus;
  }
  return status;
}

}  // namespace pavek::cli
