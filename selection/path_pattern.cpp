/*
 * Compiles a glob into a list of tokens once, then walks that list over each path asked about.
 * Pattern and path are both decoded to whole characters, and with ignoreCase both are case folded,
 * so the walk compares like with like. The constructor strips final slashes into directoryOnly_
 * and hands sets to readSet; matches tries the path's start and, unless anchored, the start of
 * each later component through matchFrom, which asks tokenMatches about one character at a time.
 */
#include "selection/path_pattern.h"

#include <optional>
#include <utility>

#include "selection/case_fold.h"

namespace pavek {

namespace {

// Classes cover ASCII only and do not depend on the locale: "é" is in none of them, so
// "[![:alpha:]]" matches it.
bool inClass(const std::string& name, char32_t c) {
  const bool ascii = c < 0x80;
  const bool upper = ascii && c >= 'A' && c <= 'Z';
  const bool lower = ascii && c >= 'a' && c <= 'z';
  const bool digit = ascii && c >= '0' && c <= '9';
  if (name == "alpha") return upper || lower;
  if (name == "digit") return digit;
  if (name == "alnum") return upper || lower || digit;
  if (name == "upper") return upper;
  if (name == "lower") return lower;
  if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7F;
  if (name == "punct") return ascii && c > 0x20 && c < 0x7F && !upper && !lower && !digit;
  if (name == "graph") return ascii && c > 0x20 && c < 0x7F;
  if (name == "print") return ascii && c >= 0x20 && c < 0x7F;
  return false;
}

// These names and the branches of inClass must agree: a name listed here without a branch there
// would be accepted and match nothing.
const char* const kClassNames[] = {"alpha", "digit", "alnum", "upper", "lower", "xdigit",
                                   "space", "blank", "cntrl", "punct", "graph", "print"};

bool knownClass(const std::u32string& name) {
  for (const char* known : kClassNames) {
    std::u32string k;
    for (const char* p = known; *p != '\0'; ++p) k.push_back(static_cast<char32_t>(*p));
    if (k == name) return true;
  }
  return false;
}

// Drops the high bits of each character, so it is called only on names knownClass has accepted,
// which are ASCII.
std::string narrow(const std::u32string& ascii) {
  std::string out;
  for (const char32_t c : ascii) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

bool PathPattern::hasWildcards(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

void PathPattern::addLiteral(char32_t c) {
  if (options_.ignoreCase) {
    // One character may fold to several; each gets its own token, as the folded path holds them
    // one by one too.
    for (const char32_t f : CaseFold::fold(std::u32string(1, c))) {
      Token t;
      t.literal = f;
      tokens_.push_back(std::move(t));
    }
  } else {
    Token t;
    t.literal = c;
    tokens_.push_back(std::move(t));
  }
}

std::optional<std::size_t> PathPattern::readSet(const std::u32string& p, std::size_t i, Token& t) {
  std::size_t j = i + 1;
  t.kind = Token::Kind::Set;
  if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
    t.negated = true;
    ++j;
  }
  bool first = true;
  while (j < p.size()) {
    char32_t lo = p[j];
    // A "]" in first place, also after "!" or "^", is a member: "[]a]" holds "]" and "a".
    if (lo == U']' && !first) return j + 1;
    first = false;
    if (lo == U'[' && j + 1 < p.size() && p[j + 1] == U':') {
      const std::size_t end = p.find(U":]", j + 2);
      // In "[[:digit:]x]" j is 1 and end is 8, so the name has 8 - 1 - 2 = 5 characters and
      // reading goes on at 10, the "x". An unknown name is not skipped: its "[" and what follows
      // are read as ordinary members.
      if (end != std::u32string::npos && knownClass(p.substr(j + 2, end - j - 2))) {
        t.classes.push_back(narrow(p.substr(j + 2, end - j - 2)));
        j = end + 2;
        continue;
      }
    }
    if (lo == U'\\' && j + 1 < p.size()) lo = p[++j];
    ++j;
    char32_t hi = lo;
    // A "-" just before "]" makes no range: "[a-]" holds "a" and "-". A single character is stored
    // as a range from itself to itself.
    if (j + 1 < p.size() && p[j] == U'-' && p[j + 1] != U']') {
      hi = p[j + 1];
      if (hi == U'\\' && j + 2 < p.size()) {
        hi = p[j + 2];
        ++j;
      }
      j += 2;
    }
    t.ranges.emplace_back(lo, hi);
  }
  return std::nullopt;
}

PathPattern::PathPattern(std::string_view text, Options options) : text_(text), options_(options) {
  std::u32string p = CaseFold::decode(text);
  // Trailing slashes: a folder's mark, not part of what is matched.
  while (p.size() > 1 && p.back() == U'/') {
    p.pop_back();
    directoryOnly_ = true;
  }
  std::size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    if (c == U'*') {
      // Runs of stars are one star.
      if (tokens_.empty() || tokens_.back().kind != Token::Kind::AnyRun) {
        Token t;
        t.kind = Token::Kind::AnyRun;
        tokens_.push_back(std::move(t));
      }
      ++i;
    } else if (c == U'?') {
      Token t;
      t.kind = Token::Kind::AnyOne;
      tokens_.push_back(std::move(t));
      ++i;
    } else if (c == U'\\' && i + 1 < p.size()) {
      // A "\" that ends the pattern has nothing to escape and is taken as itself in the last
      // branch.
      addLiteral(p[i + 1]);
      i += 2;
    } else if (c == U'[') {
      // A set; without its closing "]" the "[" is an ordinary character.
      Token t;
      if (const auto end = readSet(p, i, t)) {
        tokens_.push_back(std::move(t));
        i = *end;
      } else {
        addLiteral(c);
        ++i;
      }
    } else {
      addLiteral(c);
      ++i;
    }
  }
}

bool PathPattern::tokenMatches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::AnyRun:
    case Token::Kind::AnyOne:
      return true;
    case Token::Kind::Literal:
      return token.literal == c;
    case Token::Kind::Set:
      break;
  }
  bool found = false;
  for (const auto& [lo, hi] : token.ranges) {
    if (c >= lo && c <= hi) found = true;
    // The path arrives folded, so "[A-Z]" would miss the "q" that "Q" became; folding the ends as
    // well gives a to z, which holds it.
    if (!found && options_.ignoreCase) {
      const char32_t f = CaseFold::simple(c);
      const char32_t flo = CaseFold::simple(lo);
      const char32_t fhi = CaseFold::simple(hi);
      if ((f >= lo && f <= hi) || (f >= flo && f <= fhi)) found = true;
    }
    if (found) break;
  }
  for (std::size_t k = 0; !found && k < token.classes.size(); ++k) {
    found = inClass(token.classes[k], c) ||
            (options_.ignoreCase && (token.classes[k] == "upper" || token.classes[k] == "lower") &&
             inClass("alpha", c));
  }
  // Negation comes last, over ranges and classes together. A negated set takes "/" as well, unless
  // it lists it.
  return found != token.negated;
}

// The classic walk with one point to come back to: the last "*" seen takes one character more
// each time what follows it fails. Any end of the pattern at the path's end or before a "/"
// is a match.
bool PathPattern::matchFrom(const std::u32string& path, std::size_t start, bool directory) const {
  std::size_t t = 0;
  std::size_t s = start;
  std::size_t starToken = tokens_.size();
  std::size_t starPath = 0;
  while (true) {
    if (t == tokens_.size()) {
      if (s == path.size() && (!directoryOnly_ || directory)) return true;
      // What ends before a "/" is a folder by its place, so directoryOnly_ needs no check here. An
      // empty match does not count.
      if (s < path.size() && path[s] == U'/' && s > start) return true;
    }
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::AnyRun) {
      starToken = t++;
      starPath = s;
      continue;
    }
    if (t < tokens_.size() && s < path.size() && tokenMatches(tokens_[t], path[s])) {
      ++t;
      ++s;
      continue;
    }
    // Gives up without a star to return to, or when it has taken the whole path. For "a*c" on
    // "abcbc" the "c" first matches at 2 with path left over; the star then grows until "c"
    // matches at 4, the end.
    if (starToken == tokens_.size() || starPath >= path.size()) return false;
    t = starToken + 1;
    s = ++starPath;
  }
}

bool PathPattern::matches(std::string_view path, bool directory) const {
  std::u32string p = options_.ignoreCase ? CaseFold::fold(path) : CaseFold::decode(path);
  if (matchFrom(p, 0, directory)) return true;
  if (options_.anchored) return false;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    // Starts only where a component begins, so "b/c" is found in "a/b/c" but not in "ab/c".
    if (p[i] == U'/' && p[i + 1] != U'/' && matchFrom(p, i + 1, directory)) return true;
  }
  return false;
}

}  // namespace pavek
