#pragma once

#include <QStringList>
#include <string_view>

namespace pavek {

// "ARCHIVE|*.001;*.002|TOUT|*.*" -> {"ARCHIVE (*.001 *.002)", "TOUT (*)"}. DOS patterns ignore
// letter case and "*.*" names every file, so letters are offered in both cases and "*.*"
// becomes "*".
QStringList nameFiltersFromDos(std::string_view filter);

}  // namespace pavek
