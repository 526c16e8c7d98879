#include "mainwindow/display_text.h"

#include <string>

#include "engine/restore_name.h"

namespace pavek {

QString displayText(std::string_view bytes) {
  const std::string utf8 = RestoreName::toUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace pavek
