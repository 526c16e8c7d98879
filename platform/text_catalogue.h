#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pavek {

// The translations of the interface's French texts into one other language, read from a PO
// text (msgid: the French text, msgstr: its translation).
class TextCatalogue {
 public:
  // Reads every msgid/msgstr pair, each a run of quoted strings with C escapes; comments,
  // other keywords and the header entry (empty msgid) are skipped. An entry whose msgstr is
  // empty gives no translation.
  static TextCatalogue fromPo(std::string_view po);

  // The translation of french; nullptr when there is none.
  const std::string* find(std::string_view french) const;
  // Every entry as read, translated or not, in the order of the text.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> translations_;
};

}  // namespace pavek
