/*
 * Escapes the bytes first, then decodes the result as UTF-8, passing its length explicitly.
 */
#include "mainwindow/display_text.h"

#include <string>

#include "platform/shown_bytes.h"

namespace pavek {

QString displayText(std::string_view bytes) {
  const std::string shown = ShownBytes::escaped(bytes);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace pavek
