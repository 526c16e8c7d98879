/*
 * Stores small values under fixed keys in an INI file, through a QSettings object made anew for
 * each access. One process-wide switch governs them: while it is off, reads give an empty value
 * and writes are dropped, so enable(true) has to come before the first access that matters.
 */
#include "mainwindow/window_settings.h"

#include <QSettings>
#include <QVariant>
#include <memory>

namespace pavek {

namespace {

bool& switchedOn() {
  static bool on = false;
  return on;
}

// The caller's temporary pointer destroys the object at the end of the statement, and QSettings
// writes pending changes out when destroyed.
std::unique_ptr<QSettings> store() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("pavek"), QStringLiteral("pavek"));
}

QString driveKey(char drive) {
  // Lower case gives 'C' and 'c' the same key, browse/c.
  return QStringLiteral("browse/%1").arg(QChar::fromLatin1(drive).toLower());
}

}  // namespace

void WindowSettings::enable(bool on) {
  switchedOn() = on;
}

bool WindowSettings::enabled() {
  return switchedOn();
}

QString WindowSettings::read(const QString& key) {
  if (!enabled()) return {};
  return store()->value(key).toString();
}

void WindowSettings::write(const QString& key, const QVariant& value) {
  if (!enabled()) return;
  store()->setValue(key, value);
}

QString WindowSettings::folder(char drive) {
  return read(driveKey(drive));
}

void WindowSettings::setFolder(char drive, const QString& dosPath) {
  write(driveKey(drive), dosPath);
}

QString WindowSettings::selectionFolder() {
  return read(QStringLiteral("selection/folder"));
}

void WindowSettings::setSelectionFolder(const QString& hostFolder) {
  write(QStringLiteral("selection/folder"), hostFolder);
}

bool WindowSettings::incrementChecksum() {
  // A stored bool reads back as the text "true" or "false"; a missing key gives an empty string,
  // hence false.
  return read(QStringLiteral("increment/checksum")) == QStringLiteral("true");
}

void WindowSettings::setIncrementChecksum(bool on) {
  write(QStringLiteral("increment/checksum"), on);
}

bool WindowSettings::applyDeletions() {
  return read(QStringLiteral("increment/applyDeletions")) == QStringLiteral("true");
}

void WindowSettings::setApplyDeletions(bool on) {
  write(QStringLiteral("increment/applyDeletions"), on);
}

QByteArray WindowSettings::geometry() {
  // Bypasses read(), whose conversion to QString could damage binary data.
  if (!enabled()) return {};
  return store()->value(QStringLiteral("window/geometry")).toByteArray();
}

void WindowSettings::setGeometry(const QByteArray& geometry) {
  write(QStringLiteral("window/geometry"), geometry);
}

}  // namespace pavek
