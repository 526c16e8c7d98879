#pragma once

#include <string>
#include <string_view>

#include "platform/pinned_folder.h"

namespace pavek {

// What "Voir attributs." says of one entry: kind and size, dates, mode, owner and, for a link,
// what it names.
std::string attributeText(std::string_view dosPath, const EntryFacts& facts);
// "rwxr-x---" and the octal figure: "rwxr-x--- (750)".
std::string modeText(std::uint32_t mode);
// Local time, "20/12/2026 18:03".
std::string dateText(std::int64_t seconds);

}  // namespace pavek
