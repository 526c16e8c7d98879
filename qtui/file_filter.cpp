/*
 * Turns a DOS filter string into Qt name filters, taking label and pattern list in pairs and
 * expanding each pattern into its letter cases.
 */
#include "qtui/file_filter.h"

namespace pavek {

namespace {

QStringList patternsOf(const QString& dosPatterns) {
  QStringList out;
  for (const QString& raw : dosPatterns.split(u';', Qt::SkipEmptyParts)) {
    const QString pattern = raw.trimmed();
    if (pattern.isEmpty()) continue;
    if (pattern == u"*.*" || pattern == u"*") {
      out << QStringLiteral("*");
      continue;
    }
    out << pattern;
    // "*.Zip" yields itself, "*.zip" and "*.ZIP"; "*.001" has no letters and stays single.
    if (pattern.toLower() != pattern) out << pattern.toLower();
    if (pattern.toUpper() != pattern) out << pattern.toUpper();
  }
  out.removeDuplicates();
  return out;
}

}  // namespace

QStringList nameFiltersFromDos(std::string_view filter) {
  const QStringList parts =
      QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
  QStringList filters;
  // A last label without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QStringList patterns = patternsOf(parts[i + 1]);
    if (patterns.isEmpty()) continue;
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
  }
  // An empty or unusable filter still shows every file.
  if (filters.isEmpty()) filters << QStringLiteral("*");
  return filters;
}

}  // namespace pavek
