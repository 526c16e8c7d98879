#include "cli/text_flow.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pavek::cli {

namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t cut = text.find('\n');
    lines.push_back(text.substr(0, cut));
    text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
  }
  return lines;
}

// A sentence ended on the line before and a new one starts this line: the break was meant.
bool startsASentence(std::string_view before, std::string_view line) {
  std::size_t end = before.size();
  while (end > 0 && (before[end - 1] == ')' || before[end - 1] == '"')) --end;
  if (end == 0 || before[end - 1] != '.') return false;
  const unsigned char first = static_cast<unsigned char>(line.front());
  if (std::isupper(first) != 0) return true;
  // À to Þ, two bytes in UTF-8.
  return first == 0xC3 && line.size() > 1 && static_cast<unsigned char>(line[1]) < 0x9F;
}

// Words that stay with the one before ("x :") or after ("« x").
bool leansBack(std::string_view word) {
  return word == ":" || word == ";" || word == "!" || word == "?" || word == "»";
}
bool leansForward(std::string_view word) {
  return word == "«";
}

// A short aside in brackets, "(find -print0)", is not cut.
constexpr std::size_t kShortAside = 24;
constexpr std::size_t kAsideWords = 3;

// The paragraph's words, French spacing and short asides kept inside them.
std::vector<std::string> wordsOf(std::string_view paragraph) {
  std::vector<std::string_view> plain;
  for (std::size_t at = 0; at < paragraph.size();) {
    if (paragraph[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
    plain.push_back(paragraph.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> words;
  bool glueNext = false;
  std::size_t asideEnd = 0;  // the aside's last word is before this one
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string_view word = plain[i];
    const bool inAside = i < asideEnd;
    if (!words.empty() && (glueNext || inAside || leansBack(word))) {
      words.back() += " " + std::string(word);
    } else {
      words.emplace_back(word);
    }
    glueNext = leansForward(word);
    if (!inAside && word.front() == '(' && word.find(')') == std::string_view::npos) {
      std::size_t size = TextFlow::columns(word);
      for (std::size_t j = i + 1; j < plain.size() && j <= i + kAsideWords - 1; ++j) {
        size += 1 + TextFlow::columns(plain[j]);
        if (plain[j].find(')') == std::string_view::npos) continue;
        if (size <= kShortAside) asideEnd = j + 1;
        break;
      }
    }
  }
  return words;
}

}  // namespace

std::size_t TextFlow::columns(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string TextFlow::flowed(std::string_view text, std::size_t firstColumn, std::size_t indent,
                             std::size_t width) {
  // Paragraphs: runs of lines to refill; an example line is a paragraph of its own, kept.
  struct Paragraph {
    std::string text;
    bool kept = false;
  };
  std::vector<Paragraph> paragraphs;
  std::string_view before;
  for (const std::string_view line : linesOf(text)) {
    const bool example = !line.empty() && line.front() == ' ';
    if (line.empty() || example || paragraphs.empty() || paragraphs.back().kept ||
        paragraphs.back().text.empty() || startsASentence(before, line)) {
      paragraphs.push_back({std::string(line), example});
    } else {
      paragraphs.back().text += " " + std::string(line);
    }
    before = line;
  }
  std::string out;
  std::size_t column = firstColumn;
  bool lineStarted = false;  // a word is on the current line
  const auto newLine = [&] {
    out += "\n" + std::string(indent, ' ');
    column = indent;
    lineStarted = false;
  };
  bool first = true;
  for (const Paragraph& p : paragraphs) {
    if (!first) newLine();
    first = false;
    if (p.kept || p.text.empty()) {
      out += p.text;
      continue;
    }
    for (const std::string& word : wordsOf(p.text)) {
      const std::size_t size = columns(word);
      if (lineStarted && column + 1 + size > width) newLine();
      if (lineStarted) {
        out += " ";
        ++column;
      }
      out += word;
      column += size;
      lineStarted = true;
    }
  }
  // Indentation of empty lines is dropped.
  std::string tidy;
  for (const std::string_view line : linesOf(out)) {
    const bool blank = line.find_first_not_of(' ') == std::string_view::npos;
    tidy += std::string(blank ? std::string_view{} : line) + "\n";
  }
  return tidy;
}

}  // namespace pavek::cli
