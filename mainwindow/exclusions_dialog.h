#pragma once

#include <QDialog>

#include "commands/exclusions_controller.h"

class QCheckBox;
class QPlainTextEdit;

namespace pavek {

// "Exclure..." : the patterns backups leave out, one a line, and the cache folders.
class ExclusionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExclusionsDialog(const ExclusionsController::Settings& settings,
                            QWidget* parent = nullptr);

  ExclusionsController::Settings settings() const;
  QPlainTextEdit* Patterns() const { return patterns_; }
  QCheckBox* Caches() const { return caches_; }

  // The settings kept between runs (QSettings, the user's configuration folder).
  static ExclusionsController::Settings load();
  static void save(const ExclusionsController::Settings& settings);

 private:
  QPlainTextEdit* patterns_ = nullptr;
  QCheckBox* caches_ = nullptr;
};

}  // namespace pavek
