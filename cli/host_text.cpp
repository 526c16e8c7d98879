/*
 * Rewrites an engine message for the terminal in one pass: line breaks become spaces and DOS paths
 * become host paths. The drive table in force at the time of the call decides which letters are
 * replaced; the rest is copied unchanged.
 */
#include "cli/host_text.h"

#include "platform/drive_table.h"

namespace pavek::cli {

namespace {

// A drive letter counts only at the start of a word, so the "a:\" inside "data:\" is left alone.
bool startsWord(std::string_view text, std::size_t i) {
  return i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '"' ||
         text[i - 1] == '\'' || text[i - 1] == '(';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string HostText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      while (i < text.size() && text[i] == '\n') ++i;
      // A run of line breaks gives one space, and none at the start or end of the message.
      if (!out.empty() && i < text.size()) out += ' ';
      continue;
    }
    const Drive* drive = nullptr;
    if (startsWord(text, i) && i + 2 < text.size() && isLetter(c) && text[i + 1] == ':' &&
        text[i + 2] == '\\') {
      drive = DriveTable::current().find(c);
      if (drive != nullptr && drive->root.empty()) drive = nullptr;  // no medium: kept as written
    }
    if (drive == nullptr) {
      out += c;
      ++i;
      continue;
    }
    // With root "/mnt/a", "a:\sub\pak.001" becomes "/mnt/a/sub/pak.001". The root is not empty
    // here, which back() below relies on, and the slash is added only if the root lacks one.
    out += drive->root;
    if (out.back() != '/') out += '/';
    // The path runs to the end of its line; names never hold a backslash.
    for (i += 3; i < text.size() && text[i] != '\n'; ++i) out += text[i] == '\\' ? '/' : text[i];
  }
  return out;
}

}  // namespace pavek::cli
