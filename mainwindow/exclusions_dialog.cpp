/*
 * Edits the exclusion patterns and the cache option, and keeps both in an INI file in the user's
 * scope. The dialog itself neither applies nor saves what was typed: the caller reads settings()
 * after acceptance and passes them on. load() and save() are static and share the same two keys,
 * so they work without a dialog.
 */
#include "mainwindow/exclusions_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>

namespace pavek {

namespace {

QSettings store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pavek"),
                   QStringLiteral("pavek"));
}

const QString kPatternsKey = QStringLiteral("exclusions/patterns");
const QString kCachesKey = QStringLiteral("exclusions/caches");

}  // namespace

ExclusionsDialog::ExclusionsDialog(const ExclusionsController::Settings& settings, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("exclusionsDialog"));
  setWindowTitle(tr("Exclure"));
  auto* layout = new QVBoxLayout(this);
  auto* label =
      new QLabel(tr("Motifs à laisser de côté, un par ligne (* ? [a-z], comme tar --exclude) :\n"
                    "*.o  build/  .git  /tmp (depuis la racine du lecteur)"),
                 this);
  layout->addWidget(label);
  patterns_ = new QPlainTextEdit(this);
  patterns_->setObjectName(QStringLiteral("patterns"));
  QString text;
  // Each pattern ends with a newline, so two patterns fill two lines and leave an empty third one
  // to type in.
  for (const auto& p : settings.patterns) text += QString::fromStdString(p) + QLatin1Char('\n');
  patterns_->setPlainText(text);
  layout->addWidget(patterns_);
  caches_ = new QCheckBox(tr("Exclure le contenu des caches (CACHEDIR.TAG)"), this);
  caches_->setObjectName(QStringLiteral("caches"));
  caches_->setChecked(settings.excludeCaches);
  layout->addWidget(caches_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Reads the controls as they stand, whether or not the dialog was accepted; the caller must check
// the result of exec() first.
ExclusionsController::Settings ExclusionsDialog::settings() const {
  return {ExclusionsController::patternsOf(patterns_->toPlainText().toStdString()),
          caches_->isChecked()};
}

ExclusionsController::Settings ExclusionsDialog::load() {
  QSettings s = store();
  ExclusionsController::Settings settings;
  // A missing key gives an empty list, and a single pattern, which the INI format stores as a
  // plain string, comes back as a list of one.
  for (const QString& p : s.value(kPatternsKey).toStringList()) {
    if (!p.isEmpty()) settings.patterns.push_back(p.toStdString());
  }
  settings.excludeCaches = s.value(kCachesKey, false).toBool();
  return settings;
}

void ExclusionsDialog::save(const ExclusionsController::Settings& settings) {
  QSettings s = store();
  QStringList patterns;
  for (const auto& p : settings.patterns) patterns << QString::fromStdString(p);
  s.setValue(kPatternsKey, patterns);
  s.setValue(kCachesKey, settings.excludeCaches);
  // Writes the file now instead of leaving it to the event loop or the destructor.
  s.sync();
}

}  // namespace pavek
