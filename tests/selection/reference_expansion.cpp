/*
 * Expands directory items by a simple loop: find the first one, erase it, list its directory and
 * insert each result in sorted order, until none qualifies. It trades speed for being easy to
 * verify against the model.
 */
#include "reference_expansion.h"

#include <algorithm>
#include <cstdio>

#include "platform/file_services.h"

namespace pavek::test {

// An equal text goes after those already present, so duplicates are kept. New items are
// unselected, which ends a Selected run after one level.
void ReferenceExpansion::insert(std::string text) {
  auto at = std::upper_bound(
      items.begin(), items.end(), text,
      [](const std::string& t, const SelectionItem& i) { return itemLess(t, i.text); });
  items.insert(at, SelectionItem{std::move(text), false, {}});
}

void ReferenceExpansion::run(Kind kind) {
  for (;;) {
    auto it = std::find_if(items.begin(), items.end(), [&](const SelectionItem& i) {
      return (kind != Kind::Selected || i.selected) && !i.text.empty() && i.text.back() == ']';
    });
    if (it == items.end()) break;
    // Copied out first, because the erase invalidates the iterator.
    const std::string dir = BracketToDir(it->text);
    items.erase(it);
    std::vector<DirEntry> entries;
    listDirectory(dir + "*.*", 0x10, entries);
    for (const auto& e : entries) {
      const bool isDir = (e.attributes & attr::kDirectory) != 0;
      std::vector<DirEntry> inside;
      bool contents = false;
      if (listDirectory(dir + e.name + "\\*.*", 0x37, inside)) {
        contents = std::any_of(inside.begin(), inside.end(),
                               [](const DirEntry& x) { return !isDotEntry(x.name); });
      }
      std::string fresh;
      if (!contents) {
        fresh = dir + e.name + (isDir ? "\\" : "");
      } else {
        fresh = isDir ? dir + "[" + e.name + "]" : dir + e.name;
      }
      if (isDotEntry(e.name)) continue;
      if (kind == Kind::OneLevel) {
        // Turns c:\DOS\[Util] into c:\DOS\Util\, which no longer ends in a bracket and so is not
        // expanded again.
        insert(BracketToDir(fresh));
        continue;
      }
      if (fresh.back() == ']') {
        insert(fresh);
        continue;
      }
      // What does not open as a file is neither inserted nor counted, which also drops empty
      // directories.
      if (std::FILE* f = openFile(fresh, "rb")) {
        total += static_cast<std::uint32_t>(fileLength(f).value_or(0));
        std::fclose(f);
        insert(fresh);
      }
    }
  }
}

}  // namespace pavek::test
