#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavek {

// A glob pattern over relative paths written with "/", with the meaning GNU tar gives its
// --exclude patterns: "*" any run of characters, "/" included; "?" one character; "[...]" one
// character of a set (ranges "a-z", classes "[:digit:]", negated by "!" or "^" first, "]" first
// taken as itself); "\" takes the next character as itself. A pattern matches a path when it
// matches the whole path or a leading part of it that ends before a "/" (so a folder's pattern
// matches its whole subtree). Unanchored, it may also match from the start of any component:
// "*.o" matches "x.o" and "src/x.o", "b/c" matches "a/b/c/d". Anchored, only from the start.
// A pattern ending in "/" matches folders only.
class PathPattern {
 public:
  struct Options {
    bool anchored = false;
    bool ignoreCase = false;  // Unicode case folding of pattern and path
  };

  explicit PathPattern(std::string_view text) : PathPattern(text, Options{}) {}
  PathPattern(std::string_view text, Options options);

  // path is relative ("dir/name"); directory says whether it names a folder.
  bool matches(std::string_view path, bool directory = false) const;
  const std::string& text() const { return text_; }

  // Whether text holds a character with a meaning of its own ("*", "?", "[").
  static bool hasWildcards(std::string_view text);

 private:
  struct Token {
    enum class Kind { Literal, AnyOne, AnyRun, Set };
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // for a set
    std::vector<std::string> classes;                   // "digit", "alpha", ...
  };
  // The pattern's character c, as itself or as its case folding.
  void addLiteral(char32_t c);
  // Reads the set that opens at p[i] into t: the index after its "]", or nullopt when it is
  // never closed.
  static std::optional<std::size_t> readSet(const std::u32string& p, std::size_t i, Token& t);
  bool matchFrom(const std::u32string& path, std::size_t start, bool directory) const;
  bool tokenMatches(const Token& token, char32_t c) const;

  std::string text_;
  Options options_;
  bool directoryOnly_ = false;
  std::vector<Token> tokens_;
};

}  // namespace pavek
