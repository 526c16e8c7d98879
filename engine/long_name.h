#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/extra_fields.h"

namespace pavek {

// Entry names longer than the name field holds. The name field gets a short form that no other
// entry of the set has: a mark "~N" (with a backslash after it when the name has directories)
// followed by the name's tail, the file name kept whole where it fits. The extra string's
// field NAME carries "K:HEAD": the full name is HEAD followed by the short name without its
// first K bytes. A reader that knows nothing of the field restores the file under its short
// name; this program's reader rebuilds the full name.
class LongName {
 public:
  static constexpr std::string_view kNameKey = "NAME";
  // The longest name stored (beside a checksum). Each "%", ";" or "=" and each byte below 0x20
  // in the head costs two bytes more of the extra string.
  static constexpr std::size_t kMaxName = 130;

  struct Stored {
    std::string shortName;
    std::string fieldValue;  // the NAME field's value, before escaping
  };

  // Short forms of one set, unique among every name the set holds, letter case aside (readers
  // on file systems that ignore case would put two of them in one file).
  class Allocator {
   public:
    // Room for so many names, so that recording them does not rebuild the table as it grows.
    void reserve(std::size_t names) { used_.reserve(names); }
    // Records a name stored as it is.
    void note(std::string_view name) { used_.insert(folded(name)); }
    // The short form and the field for a name longer than the name field, when the extra
    // string, beside the fields already in extra, can carry it; nullopt when the name is
    // too long. The short form is recorded as used.
    std::optional<Stored> shorten(std::string_view name, const ExtraFields& extra);
    // Whether a name, letter case aside, is already stored.
    bool taken(std::string_view name) const { return used_.count(folded(name)) != 0; }
    // Notes name when it is not taken; whether it was free.
    bool claim(std::string_view name) { return used_.insert(folded(name)).second; }
    // A short form of the name field's size for a name whose truth lies elsewhere (the
    // attribute record): the mark and as much of the name's tail as fits, recorded as used.
    std::string shortForm(std::string_view name);

   private:
    static std::string folded(std::string_view name);
    std::unordered_set<std::string> used_;
  };

  // The full name of an entry whose name field holds storedName; storedName itself when the
  // extra string has no valid NAME field.
  static std::string fullName(std::string_view storedName, const ExtraFields& extra);
};

}  // namespace pavek
