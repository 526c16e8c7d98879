/*
 * Prints the catalogue of a set, one entry per line, either as tab-separated fields or in the
 * manner of tar -tv. ListCommand reads the code, opens the set, lets chosenEntries pick the
 * entries and prints them in that order. Attributes come from the set's AttributeRow where an
 * entry has one, else from the plainer catalogue record. The status starts as the one from opening
 * and becomes kFailedStatus on later trouble, while the listing goes on as far as it can.
 */
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/command.h"
#include "cli/entry_words.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/set_opening.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "platform/shown_bytes.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// Only the low twelve bits of mode are read; the type letter comes from the caller. Position 0 is
// that letter, so the nine permissions fill positions 1 to 9.
std::string modeText(char type, unsigned mode) {
  std::string text(1, type);
  const char* const rwx = "rwxrwxrwx";
  // 0400 is the owner's read bit, and each shift moves to the next right: 0644 gives "rw-r--r--".
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) != 0 ? rwx[bit] : '-';
  // The special bits share the place of the execute letters, at 3, 6 and 9. A capital tells that
  // execute itself is off: 04755 gives "rwsr-xr-x", 04644 gives "rwSr--r--". This must run after
  // the loop, since it looks at the letter already there.
  auto special = [&](std::size_t at, unsigned flag, char set, char unset) {
    if ((mode & flag) != 0) text[at] = text[at] == '-' ? unset : set;
  };
  special(3, 04000, 's', 'S');
  special(6, 02000, 's', 'S');
  special(9, 01000, 't', 'T');
  return text;
}

char typeOf(AttributeRow::Kind kind) {
  switch (kind) {
    case AttributeRow::Kind::File:
      return '-';
    case AttributeRow::Kind::Directory:
      return 'd';
    case AttributeRow::Kind::Symlink:
      return 'l';
    case AttributeRow::Kind::Fifo:
      return 'p';
    case AttributeRow::Kind::CharDevice:
      return 'c';
    case AttributeRow::Kind::BlockDevice:
      return 'b';
    case AttributeRow::Kind::HardLink:
      return 'h';
  }
  // Reached only by a value outside the enumeration, and there is no default label, so a compiler
  // can warn when a new kind is not handled.
  return '?';
}

std::string dateText(std::int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The question mark stays if the time cannot be converted. Dates are shown in the local time
  // zone.
  char text[32] = "?";
  if (::localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  }
  return text;
}

// One line as tar -tv writes it: mode, owner/group, size, date, name, a link's target.
void printVerbose(const OpenedSet& set, const CatalogueEntry& e, const std::string& name) {
  const AttributeRow* row = set.rowOf(e);
  std::string line;
  if (row != nullptr) {
    // The number stands in when no name was recorded.
    const std::string owner = row->owner.empty() ? std::to_string(row->uid) : row->owner;
    const std::string group = row->group.empty() ? std::to_string(row->gid) : row->group;
    std::uint64_t size = row->size;
    // A hard link shows size 0 because its data is listed with the entry it links to.
    if (row->kind == AttributeRow::Kind::HardLink) size = 0;
    std::printf("%s %s/%s %10llu %s %s", modeText(typeOf(row->kind), row->mode).c_str(),
                ShownName(owner).c_str(), ShownName(group).c_str(),
                static_cast<unsigned long long>(size), dateText(row->mtimeSeconds).c_str(),
                name.c_str());
    if (row->kind == AttributeRow::Kind::Symlink) {
      std::printf(" -> %s", ShownName(ShownBytes::escaped(row->linkTarget)).c_str());
    } else if (row->kind == AttributeRow::Kind::HardLink && set.attributes() != nullptr) {
      // linkRow is an index into the set's full attribute rows, not into the catalogue entries.
      const auto& first = set.attributes()->rows()[row->linkRow];
      std::fputs(fillIn(tx(" lien vers %1"),
                        ShownName(ShownBytes::escaped(OpenedSet::shownPath(first.path))))
                     .c_str(),
                 stdout);
    }
  } else {
    // The plain record knows a regular file, its write bit and one time.
    const unsigned mode = (e.status.st_mode & FileStatus::kWritable) != 0 ? 0644u : 0444u;
    // A set whose origin is not 'P' is shown with time 0, the start of the Unix epoch in local
    // time.
    std::printf("%s %d/%d %10u %s %s", modeText('-', mode).c_str(), e.status.st_uid,
                e.status.st_gid, static_cast<std::uint32_t>(e.status.st_size),
                dateText(set.origin() == 'P' ? e.status.st_mtime32 : 0).c_str(), name.c_str());
  }
}

}  // namespace

int ListCommand(const OptionParser& options) {
  if (options.positional().empty()) return HelpText::usageError("list");
  // Set before the code is read and the set opened, so that it holds for both.
  StopSignals::takeStops(true);
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  SetOpening set(options.positional()[0]);
  int status = set.open(code);
  // Only a refusal ends here. Another status is kept and returned at the end, after the entries
  // have been listed.
  if (status == kRefusedStatus) return status;
  // name, st_size, StoredLength, Method, Volume, Offset; --long adds the checksum ("-" for
  // an entry without one) and the name field as stored
  const bool long_ = options.has("--long");
  // Takes precedence over --long, as the loop moves on before the tabbed form is reached.
  const bool verbose = options.has("--verbose");
  // A name from the disk must not break the one-line-per-entry form.
  auto printable = [](const std::string& name) { return ShownName(ShownBytes::escaped(name)); };
  bool allNamed = true;
  const auto& words = options.positional();
  // The first word is the set itself; the entry words start after it.
  const std::vector<std::size_t> chosen = chosenEntries(
      set.entries(), std::vector<std::string>(words.begin() + 1, words.end()), options, allNamed);
  // Words without a match do not stop the listing of the others.
  if (!allNamed) status = kFailedStatus;
  for (const std::size_t index : chosen) {
    const CatalogueEntry& e = set.entries()[index];
    const std::string name = printable(e.name);
    if (verbose) {
      printVerbose(set.set(), e, name);
      std::fputc('\n', stdout);
      if (std::ferror(stdout) != 0) break;
      continue;
    }
    // The size as the record says it, else the status's 32 bits, unsigned: 2 GiB and more
    // print right.
    const AttributeRow* row = set.set().rowOf(e);
    // A size of 3221225472 held in a signed 32-bit field reads as -1073741824; the cast to
    // unsigned brings back the first number before it is widened.
    const unsigned long long size =
        row != nullptr ? row->size : static_cast<std::uint32_t>(e.status.st_size);
    std::printf("%s\t%llu\t%u\t%u\t%u\t%u", name.c_str(), size, e.locator.storedLength,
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
    // Once writing has failed, the remaining entries would be lost as well, so the loop stops.
    if (std::ferror(stdout) != 0) break;
  }
  // A reader that went away (list | head -1) ends the listing; nothing more to say.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return kFailedStatus;
  // Both checks run even if the first fails, so that each can report.
  if (!set.tellLeftover()) {
    status = kFailedStatus;
  }
  if (!set.tellLostAttributes()) {
    status = kFailedStatus;
  }
  return status;
}

}  // namespace pavek::cli
