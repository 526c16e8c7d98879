/*
 * Parses PO text line by line into a lookup table from French to the translation. fromPo() gathers
 * the quoted pieces of one entry in id and str, and stores them when the next msgid or the end of
 * the text closes it. The field last named by a keyword decides where a continuation line goes.
 */
#include "platform/text_catalogue.h"

namespace pavek {
namespace {

// The text of one quoted string at the start of line ("..." with C escapes); false when the
// line is no quoted string.
bool unquote(std::string_view line, std::string& out) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
  line = line.substr(1, line.size() - 2);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A backslash that is the last character inside the quotes has nothing to escape and is kept
    // as it is.
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    switch (const char c = line[++i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:  // \" \\ and anything else stands for itself
        out += c;
    }
  }
  return true;
}

std::string_view trimmedFront(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

}  // namespace

TextCatalogue TextCatalogue::fromPo(std::string_view po) {
  TextCatalogue catalogue;
  enum class Field { None, Id, Str, Other } field = Field::None;
  std::string id;
  std::string str;
  bool haveEntry = false;
  const auto finish = [&] {
    if (haveEntry && !id.empty()) {
      catalogue.entries_.emplace_back(id, str);
      // emplace keeps the first translation of a repeated msgid, while entries_ holds both.
      if (!str.empty()) catalogue.translations_.emplace(id, str);
    }
    id.clear();
    str.clear();
    haveEntry = false;
  };
  while (!po.empty()) {
    const std::size_t cut = po.find('\n');
    const std::string_view line = trimmedFront(po.substr(0, cut));
    po = cut == std::string_view::npos ? std::string_view{} : po.substr(cut + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '"') {
      // Pieces are appended: msgid "ab" followed by a line "cd" gives abcd.
      if (field == Field::Id) unquote(line, id);
      if (field == Field::Str) unquote(line, str);
      continue;
    }
    const std::string_view keyword = line.substr(0, line.find_first_of(" \t"));
    const std::string_view rest = trimmedFront(line.substr(keyword.size()));
    if (keyword == "msgid") {
      finish();
      field = Field::Id;
      haveEntry = true;
      unquote(rest, id);
    } else if (keyword == "msgstr") {
      field = Field::Str;
      unquote(rest, str);
    } else {
      // Continuation lines of an unknown keyword are thus dropped instead of joining the id or
      // translation before them.
      field = Field::Other;
    }
  }
  // No msgid follows the last entry, so it is stored here.
  finish();
  return catalogue;
}

const std::string* TextCatalogue::find(std::string_view french) const {
  // The transparent hash and comparison let the view be looked up without building a std::string.
  const auto found = translations_.find(french);
  return found == translations_.end() ? nullptr : &found->second;
}

}  // namespace pavek
