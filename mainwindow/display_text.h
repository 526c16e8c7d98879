#pragma once

#include <QString>
#include <string_view>

namespace pavek {

// A name or path as the disk stores it, as the window shows it: UTF-8 as it stands, each other
// byte written \xHH as the command line writes it (ShownBytes), so no byte turns into a
// replacement mark and names that differ in such bytes look different.
QString displayText(std::string_view bytes);

}  // namespace pavek
