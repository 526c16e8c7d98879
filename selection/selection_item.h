#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pavek {

// One line of the selection list. Texts take three forms: a file item "c:\dir\name.ext", an
// unexpanded directory item "c:\dir\[name]" and an empty-directory item "c:\dir\name\".
// The drive letter is in lower case; names keep the case the file system stores, since on a
// case-sensitive one "Report.txt" and "report.txt" are two files.
// In restore mode, data is the index of the catalogue entry the line shows.
struct SelectionItem {
  std::string text;
  bool selected = false;
  std::optional<std::size_t> data;
};

// "c:\dos\[util]" becomes "c:\dos\util\"; a text not ending in "]" comes back unchanged.
std::string BracketToDir(std::string_view text);

// The last component is a bracketed name: the form of an unexpanded directory item. A file
// whose own name is in brackets has the same form; the list tells them apart on disk.
bool hasDirectoryForm(std::string_view text);

// The entries "." and ".."; other names beginning with a dot are ordinary names here.
bool isDotEntry(std::string_view name);

// The order of the sorted list: byte order ignoring ASCII letter case (so texts differing in
// case only sort equal).
bool itemLess(std::string_view a, std::string_view b);
// The text with its ASCII letters lowered: itemLess orders texts as the bytes of these.
std::string foldedText(std::string_view text);

}  // namespace pavek
