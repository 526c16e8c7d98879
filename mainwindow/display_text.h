#pragma once

#include <QString>
#include <string_view>

namespace pavek {

// A name or path as the disk stores it, as the window shows it: UTF-8 as it stands, anything
// else read as Windows-1252 (as names of sets are), so no byte turns into a replacement mark.
QString displayText(std::string_view bytes);

}  // namespace pavek
